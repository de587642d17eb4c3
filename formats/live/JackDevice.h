#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <jack/jack.h>

#include <atomic>
#include <functional>
#include <vector>

/**
    The program as one JACK client: a port of its own for every channel of the processor's
    buses, named after the bus and the channel ("sidechain_L"). It never connects itself:
    routing belongs to the user's JACK tools, and connectTo() restores what the user made
    before. Every port is processed whether connected or not, so a connection made or
    broken while running changes nothing for the processor.
*/
class JackDevice : public juce::AudioIODevice
{
public:
    /** Takes over a client that has no ports yet; the device is named as its type lists it. */
    JackDevice (const juce::String& deviceName,
                jack_client_t* client,
                const juce::StringArray& inputPortNames,
                const juce::StringArray& outputPortNames);
    ~JackDevice() override;

    juce::StringArray getOutputChannelNames() override { return outputNames; }
    juce::StringArray getInputChannelNames() override { return inputNames; }
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }

    juce::String open (const juce::BigInteger& inputChannels,
                       const juce::BigInteger& outputChannels,
                       double sampleRate,
                       int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return active; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback.load() != nullptr; }
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;
    int getXRunCount() const noexcept override { return xruns.load(); }

    /** The client's name as the server gave it ("Kalvoren", or "Kalvoren-01" beside another). */
    juce::String getClientName() const;

    /** Each connection of our ports as a CONNECTION element: our port's short name, the other's full name. */
    std::unique_ptr<juce::XmlElement> describeConnections() const;

    /** Makes those of the described connections whose other port exists now. */
    void connectTo (const juce::XmlElement& connections);

    /** False once the server has stopped; the client is of no use then. */
    bool isServerRunning() const noexcept { return ! serverGone.load(); }

    /** Whether a port of that full name ("system:capture_1") exists now. */
    bool hasPort (const juce::String& fullName) const;

    /** Called on the message thread after connections of our ports changed, or ports of any
        client appeared (true), while the device is open. */
    std::function<void (bool portsAppeared)> onGraphChanged;

private:
    static int processCallback (jack_nframes_t frames, void* device);
    static int xrunCallback (void* device);
    static void shutdownCallback (jack_status_t, const char* reason, void* device);
    static void connectCallback (jack_port_id_t, jack_port_id_t, int, void* device);
    static void registrationCallback (jack_port_id_t, int registered, void* device);
    void notifyGraphChanged (bool portsAppeared);

    void process (int frames);
    static int largestLatency (const std::vector<jack_port_t*>& ports, jack_latency_callback_mode_t mode);
    jack_port_t* findPort (const juce::String& shortName) const;

    jack_client_t* client;
    juce::StringArray inputNames, outputNames;
    std::vector<jack_port_t*> inputPorts, outputPorts;
    juce::BigInteger activeInputs, activeOutputs;
    std::vector<const float*> inputBuffers;
    std::vector<float*> outputBuffers;
    std::vector<float*> inactiveOutputBuffers;

    // The audio thread reads the callback without a lock: stop() clears it, then waits
    // until a cycle that may have read it before has finished.
    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    std::atomic<bool> inCycle { false };
    std::atomic<bool> serverGone { false };
    std::atomic<int> xruns { 0 };
    bool active = false;
    juce::String lastError;

    JUCE_DECLARE_WEAK_REFERENCEABLE (JackDevice)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDevice)
};

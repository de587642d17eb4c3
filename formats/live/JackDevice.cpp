/*
 * Wraps one JACK client as a JUCE audio device. The constructor registers one port per named
 * channel and hooks the client's callbacks, open() activates the client, and start() installs the
 * callback that JACK's process thread calls each period. process() packs the buffers of the chosen
 * channels into arrays, zeroes the rest and hands them to that callback. stop() removes the
 * callback and uses the inCycle atomic to wait out a cycle in progress. Graph notifications reach
 * onGraphChanged on the message thread through a weak reference, and shutdownCallback marks the
 * server gone.
 */
#include "JackDevice.h"

#include <thread>
#include <utility>

JackDevice::JackDevice (const juce::String& deviceName,
                        jack_client_t* clientToUse,
                        const juce::StringArray& inputPortNames,
                        const juce::StringArray& outputPortNames)
    : juce::AudioIODevice (deviceName, "JACK")
    , client (clientToUse)
    , inputNames (inputPortNames)
    , outputNames (outputPortNames)
{
    // Ports are registered in name order, so index i of inputPorts and inputNames is the same
    // channel; findPort and process rely on that.
    for (const auto& name : inputNames)
        inputPorts.push_back (jack_port_register (client, name.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));

    for (const auto& name : outputNames)
        outputPorts.push_back (jack_port_register (client, name.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));

    // Sized once here so process() never allocates on the audio thread; each output buffer lands
    // in either outputBuffers or inactiveOutputBuffers, so both need room for every output port.
    inputBuffers.resize (inputPorts.size());
    outputBuffers.resize (outputPorts.size());
    inactiveOutputBuffers.resize (outputPorts.size());

    // Each callback receives this as its void pointer, so the device must outlive the client's
    // callbacks, which is why the destructor closes the client last.
    jack_set_process_callback (client, processCallback, this);
    jack_set_xrun_callback (client, xrunCallback, this);
    jack_on_info_shutdown (client, shutdownCallback, this);
    jack_set_port_connect_callback (client, connectCallback, this);
    jack_set_port_registration_callback (client, registrationCallback, this);
}

JackDevice::~JackDevice()
{
    // Clearing the weak reference first makes any notifyGraphChanged lambda still queued on the
    // message thread see null and do nothing.
    masterReference.clear();
    close();
    jack_client_close (client);
}

// The JACK server fixes rate and period, so the only choice offered is the current one, or 0 once
// the server is gone.
juce::Array<double> JackDevice::getAvailableSampleRates() { return { getCurrentSampleRate() }; }

juce::Array<int> JackDevice::getAvailableBufferSizes() { return { getCurrentBufferSizeSamples() }; }

int JackDevice::getCurrentBufferSizeSamples() { return serverGone ? 0 : (int) jack_get_buffer_size (client); }

double JackDevice::getCurrentSampleRate() { return serverGone ? 0.0 : (double) jack_get_sample_rate (client); }

juce::String JackDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int)
{
    close();
    lastError.clear();

    if (serverGone)
        return lastError = "the JACK server has stopped";

    // JACK sets the rate and period; a port whose channel is not chosen stays registered and silent.
    activeInputs = inputChannels;
    // Drops requested channels beyond the registered ports: with 2 input ports and bits 0 to 3
    // requested, the highest bit is 3, so setRange (2, 4, false) clears bits 2 and 3 and process()
    // only indexes real ports.
    activeInputs.setRange ((int) inputPorts.size(), activeInputs.getHighestBit() + 1, false);
    activeOutputs = outputChannels;
    activeOutputs.setRange ((int) outputPorts.size(), activeOutputs.getHighestBit() + 1, false);

    if (jack_activate (client) != 0)
        return lastError = "the JACK server refused to start the client";

    active = true;
    return {};
}

void JackDevice::close()
{
    // Stopping first ensures no callback runs while the client is deactivated.
    stop();

    // Deactivating breaks every connection, which is no change the user made.
    const bool wasActive = std::exchange (active, false);

    // After a server shutdown the client is no longer served, so deactivation is skipped.
    if (wasActive && ! serverGone)
        jack_deactivate (client);
}

void JackDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    // Starting needs an open device; passing the callback already installed changes nothing.
    if (! active || newCallback == callback.load())
        return;

    stop();

    if (newCallback != nullptr)
    {
        // The callback is prepared before it is stored, so the audio thread never calls it before
        // audioDeviceAboutToStart has run.
        newCallback->audioDeviceAboutToStart (this);
        callback.store (newCallback);
    }
}

void JackDevice::stop()
{
    // Once this has run, any later cycle loads null; a cycle that loaded the old pointer had
    // already set inCycle, so waiting for inCycle to fall covers it before audioDeviceStopped
    // runs.
    auto* previous = callback.exchange (nullptr);

    if (previous == nullptr)
        return;

    while (inCycle.load())
        std::this_thread::yield();

    previous->audioDeviceStopped();
}

int JackDevice::largestLatency (const std::vector<jack_port_t*>& ports, jack_latency_callback_mode_t mode)
{
    // Reports the worst port's upper latency bound; with no ports the result is 0.
    jack_nframes_t latency = 0;

    for (auto* port : ports)
    {
        jack_latency_range_t range {};
        jack_port_get_latency_range (port, mode, &range);
        latency = std::max (latency, range.max);
    }

    return (int) latency;
}

int JackDevice::getOutputLatencyInSamples() { return largestLatency (outputPorts, JackPlaybackLatency); }

int JackDevice::getInputLatencyInSamples() { return largestLatency (inputPorts, JackCaptureLatency); }

juce::String JackDevice::getClientName() const { return juce::CharPointer_UTF8 (jack_get_client_name (client)); }

jack_port_t* JackDevice::findPort (const juce::String& shortName) const
{
    // Inputs are searched first, so a short name present in both lists resolves to the input port.
    const int input = inputNames.indexOf (shortName);

    if (input >= 0)
        return inputPorts[(size_t) input];

    const int output = outputNames.indexOf (shortName);
    return output >= 0 ? outputPorts[(size_t) output] : nullptr;
}

std::unique_ptr<juce::XmlElement> JackDevice::describeConnections() const
{
    auto connections = std::make_unique<juce::XmlElement> ("CONNECTIONS");

    for (const auto* names : { &inputNames, &outputNames })
    {
        for (const auto& name : *names)
        {
            // The peer list comes from the server and is released with jack_free after its names
            // are copied into attributes.
            const char** peers = jack_port_get_all_connections (client, findPort (name));

            for (int i = 0; peers != nullptr && peers[i] != nullptr; ++i)
            {
                auto* connection = connections->createNewChildElement ("CONNECTION");
                connection->setAttribute ("port", name);
                connection->setAttribute ("peer", juce::CharPointer_UTF8 (peers[i]));
            }

            jack_free (peers);
        }
    }

    return connections;
}

void JackDevice::connectTo (const juce::XmlElement& connections)
{
    for (const auto* connection : connections.getChildWithTagNameIterator ("CONNECTION"))
    {
        const auto name = connection->getStringAttribute ("port");
        auto* port = findPort (name);
        const auto peerName = connection->getStringAttribute ("peer");
        auto* peer = jack_port_by_name (client, peerName.toRawUTF8());

        // Skips entries whose own port is unknown, whose peer does not exist now, or that are
        // already connected, so restoring twice makes no duplicate connections.
        if (port == nullptr || peer == nullptr || jack_port_connected_to (port, peerName.toRawUTF8()))
            continue;

        const char* ours = jack_port_name (port);

        // JACK connects a source to a destination: for our input the peer is the source, and for
        // our output we are.
        if (inputNames.contains (name))
            jack_connect (client, peerName.toRawUTF8(), ours);
        else
            jack_connect (client, ours, peerName.toRawUTF8());
    }
}

bool JackDevice::hasPort (const juce::String& fullName) const
{
    return ! serverGone && jack_port_by_name (client, fullName.toRawUTF8()) != nullptr;
}

void JackDevice::connectCallback (jack_port_id_t, jack_port_id_t, int, void* device)
{
    static_cast<JackDevice*> (device)->notifyGraphChanged (false);
}

void JackDevice::registrationCallback (jack_port_id_t, int registered, void* device)
{
    // Only a port appearing yields true; a port being unregistered is reported as false, like a
    // connection change.
    static_cast<JackDevice*> (device)->notifyGraphChanged (registered != 0);
}

void JackDevice::notifyGraphChanged (bool portsAppeared)
{
    // JACK calls from its notification thread, never the audio thread.
    juce::MessageManager::callAsync (
        [self = juce::WeakReference<JackDevice> (this), portsAppeared]
        {
            // Checked when the lambda runs rather than when it is queued, since the device may
            // have closed, lost its server or been destroyed in between.
            if (self != nullptr && self->active && ! self->serverGone && self->onGraphChanged != nullptr)
                self->onGraphChanged (portsAppeared);
        });
}

int JackDevice::processCallback (jack_nframes_t frames, void* device)
{
    static_cast<JackDevice*> (device)->process ((int) frames);
    return 0;
}

void JackDevice::process (int frames)
{
    // Active channels are packed: with three output ports and bits 0 and 2 active, outputBuffers
    // holds ports 0 and 2, outputs is 2, and port 1 is zeroed as inactive.
    int inputs = 0, outputs = 0, inactive = 0;

    for (size_t i = 0; i < inputPorts.size(); ++i)
        if (activeInputs[(int) i])
            inputBuffers[(size_t) inputs++] = static_cast<const float*> (jack_port_get_buffer (inputPorts[i], (jack_nframes_t) frames));

    for (size_t i = 0; i < outputPorts.size(); ++i)
    {
        auto* buffer = static_cast<float*> (jack_port_get_buffer (outputPorts[i], (jack_nframes_t) frames));

        if (activeOutputs[(int) i])
            outputBuffers[(size_t) outputs++] = buffer;
        else
            inactiveOutputBuffers[(size_t) inactive++] = buffer;
    }

    for (int i = 0; i < inactive; ++i)
        juce::FloatVectorOperations::clear (inactiveOutputBuffers[(size_t) i], frames);

    // Set before the callback pointer is loaded, which is the order stop() depends on.
    inCycle.store (true);

    if (auto* current = callback.load())
    {
        current->audioDeviceIOCallbackWithContext (inputBuffers.data(), inputs, outputBuffers.data(), outputs, frames, {});
    }
    else
    {
        // With no callback installed the active outputs are zeroed too, so every port carries
        // silence rather than whatever its buffer held.
        for (int i = 0; i < outputs; ++i)
            juce::FloatVectorOperations::clear (outputBuffers[(size_t) i], frames);
    }

    inCycle.store (false);
}

int JackDevice::xrunCallback (void* device)
{
    // Only counts; the total is read through getXRunCount().
    ++static_cast<JackDevice*> (device)->xruns;
    return 0;
}

void JackDevice::shutdownCallback (jack_status_t, const char* reason, void* device)
{
    auto& self = *static_cast<JackDevice*> (device);
    // From here on the rate, the period and hasPort() report 0 or false, open() fails, and close()
    // skips jack_deactivate.
    self.serverGone = true;

    if (auto* current = self.callback.load())
        current->audioDeviceError ("the JACK server has stopped: " + juce::String (juce::CharPointer_UTF8 (reason)));
}

#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/**
    Plays the processor from a device, as a plug-in host would: the device's first inputs
    feed the main input bus and the next ones the side-chain (silent when the device has
    no more inputs), and the main output bus goes to the device's outputs. A device of one
    input feeds it to every main channel, as for a single microphone.
*/
class LiveAudioCallback : public juce::AudioIODeviceCallback
{
public:
    explicit LiveAudioCallback (juce::AudioProcessor& processor);
    ~LiveAudioCallback() override;

    /** Silences every input, against feedback from the device's own speakers. */
    void setInputMuted (bool muted) noexcept { inputMuted.store (muted); }
    bool isInputMuted() const noexcept { return inputMuted.load(); }

    /** Called on the message thread when the device fails while running. */
    std::function<void (const juce::String&)> onDeviceError;

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceIOCallbackWithContext (const float* const* inputs,
                                           int numInputs,
                                           float* const* outputs,
                                           int numOutputs,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String& message) override;

private:
    void processChunk (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int offset, int numSamples);

    juce::AudioProcessor& processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer noMidi;
    int mainInputs = 0, sideChainInputs = 0, mainOutputs = 0;
    int preparedSamples = 0;
    std::atomic<bool> inputMuted { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (LiveAudioCallback)
};

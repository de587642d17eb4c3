/*
 * Plays an audio processor from a device callback. audioDeviceAboutToStart reads the device's rate
 * and block size, sizes the shared work buffer and prepares the processor, so it must run before
 * any I/O callback. Each I/O callback is cut into chunks no longer than the prepared size.
 * processChunk copies device inputs into the buffer's main and side-chain channels, runs the
 * processor in place and copies the main outputs back. Device errors are passed to the message
 * thread through a weak reference, so a callback that is already gone is skipped.
 */
#include "LiveAudioCallback.h"

LiveAudioCallback::LiveAudioCallback (juce::AudioProcessor& processorToPlay)
    : processor (processorToPlay)
{
}

// Clearing the weak-reference master makes any error lambda still queued see null and do nothing.
LiveAudioCallback::~LiveAudioCallback() { masterReference.clear(); }

void LiveAudioCallback::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const double sampleRate = device->getCurrentSampleRate();
    // Clamped to at least 1 so the chunk loop always advances; a device reporting 0 frames gives
    // chunks of 1.
    preparedSamples = juce::jmax (1, device->getCurrentBufferSizeSamples());

    mainInputs = processor.getChannelCountOfBus (true, 0);
    sideChainInputs = processor.getBusCount (true) > 1 ? processor.getChannelCountOfBus (true, 1) : 0;
    mainOutputs = processor.getChannelCountOfBus (false, 0);
    // The processor works in place, so the buffer needs the larger of the input and output counts;
    // 2 main and 2 side-chain inputs with 2 outputs gives 4 channels.
    buffer.setSize (juce::jmax (mainInputs + sideChainInputs, mainOutputs), preparedSamples);

    processor.setRateAndBufferSizeDetails (sampleRate, preparedSamples);
    processor.prepareToPlay (sampleRate, preparedSamples);
}

void LiveAudioCallback::audioDeviceIOCallbackWithContext (const float* const* inputs,
                                                          int numInputs,
                                                          float* const* outputs,
                                                          int numOutputs,
                                                          int numSamples,
                                                          const juce::AudioIODeviceCallbackContext&)
{
    // A device may deliver more than it announced; the processor never gets more than it was prepared for.
    for (int offset = 0; offset < numSamples; offset += preparedSamples)
        processChunk (inputs, numInputs, outputs, numOutputs, offset, juce::jmin (preparedSamples, numSamples - offset));
}

void LiveAudioCallback::processChunk (const float* const* inputs,
                                      int numInputs,
                                      float* const* outputs,
                                      int numOutputs,
                                      int offset,
                                      int numSamples)
{
    // Read once per chunk so every channel in the chunk sees the same mute state.
    const bool muted = inputMuted.load();

    const auto fill = [&] (int channel, int deviceInput)
    {
        if (muted || deviceInput < 0 || deviceInput >= numInputs)
            buffer.clear (channel, 0, numSamples);
        else
            buffer.copyFrom (channel, 0, inputs[deviceInput] + offset, numSamples);
    };

    for (int channel = 0; channel < mainInputs; ++channel)
        fill (channel, numInputs == 1 ? 0 : channel);

    for (int channel = 0; channel < sideChainInputs; ++channel)
        fill (mainInputs + channel, numInputs > mainInputs ? mainInputs + channel : -1);

    // Channels past the inputs exist only for outputs; clearing them keeps the previous chunk's
    // output from reaching the processor as input.
    for (int channel = mainInputs + sideChainInputs; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    // Wraps the buffer's own channel pointers at this chunk's length, so a short last chunk is
    // processed at its real size without reallocating.
    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);

    if (processor.isSuspended())
        block.clear();
    else
        processor.processBlock (block, noMidi);

    for (int output = 0; output < numOutputs; ++output)
    {
        // Device outputs beyond the main bus are written as silence.
        if (output < mainOutputs)
            juce::FloatVectorOperations::copy (outputs[output] + offset, block.getReadPointer (output), numSamples);
        else
            juce::FloatVectorOperations::clear (outputs[output] + offset, numSamples);
    }
}

void LiveAudioCallback::audioDeviceStopped() { processor.releaseResources(); }

void LiveAudioCallback::audioDeviceError (const juce::String& message)
{
    // The error can arrive off the message thread; it is posted there, and the weak reference
    // drops it if this object was destroyed first.
    juce::MessageManager::callAsync (
        [self = juce::WeakReference<LiveAudioCallback> (this), message]
        {
            if (self != nullptr && self->onDeviceError != nullptr)
                self->onDeviceError (message);
        });
}

#pragma once

#include "processor/KalvorenAudioProcessor.h"

#include <gtest/gtest.h>

/**
    The processor run directly, as a host runs it: a chosen bus layout, prepared for a
    sample rate and block size, and a long buffer handed over block by block. The main
    channels come first in the buffer, the side-chain channels after them.
*/
class ProcessorRig
{
public:
    explicit ProcessorRig (const juce::AudioChannelSet& main = juce::AudioChannelSet::stereo(),
                           const juce::AudioChannelSet& sideChain = juce::AudioChannelSet::stereo(),
                           double sampleRate = 48000.0,
                           int blockSize = 512)
    {
        prepare (main, sideChain, sampleRate, blockSize);
    }

    /** Lays the buses out again and prepares, as a host does after a change of layout. */
    void prepare (const juce::AudioChannelSet& main, const juce::AudioChannelSet& sideChain, double sampleRate, int blockSize)
    {
        processor.releaseResources();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (main);
        layout.inputBuses.add (sideChain);
        layout.outputBuses.add (main);
        EXPECT_TRUE (processor.setBusesLayout (layout));
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    /** Main and side-chain channels together, as the buffer holds them. */
    int channels() const { return processor.getTotalNumInputChannels(); }

    template <typename Sample>
    void process (juce::AudioBuffer<Sample>& buffer, int blockSize)
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const int length = juce::jmin (blockSize, buffer.getNumSamples() - start);
            juce::AudioBuffer<Sample> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            processor.processBlock (block, midi);
        }
    }

    KalvorenAudioProcessor processor;
};

/*
 * Hosts a VST2 plug-in through JUCE's VST hosting so tests can drive it as a reference. The
 * constructor loads the first plug-in type found in the module, creates an instance and prepares
 * it. render then pushes input through it in fixed-size blocks, and the chunk calls save and
 * restore its state. When construction fails it records a gtest failure and leaves instance null,
 * and every other method needs a created instance.
 */
#include "Vst2Reference.h"

#include <gtest/gtest.h>

Vst2Reference::Vst2Reference (double sampleRate, int size)
    : blockSize (size)
{
    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, KALVOREN_VST2_MODULE);

    // ADD_FAILURE is non-fatal, so the test keeps running with instance left null.
    if (types.isEmpty())
    {
        ADD_FAILURE() << "no VST2 plug-in found in " << KALVOREN_VST2_MODULE;
        return;
    }

    juce::String error;
    // Only the first type the module reports is instantiated.
    instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        ADD_FAILURE() << error;
        return;
    }

    // processBlock may only run after this, at this rate and block size; the destructor's
    // releaseResources pairs with it.
    instance->prepareToPlay (sampleRate, blockSize);
}

Vst2Reference::~Vst2Reference()
{
    if (instance != nullptr)
        instance->releaseResources();
}

void Vst2Reference::setParameter (int index, float value) { instance->getParameters()[index]->setValue (value); }

float Vst2Reference::parameter (int index) const { return instance->getParameters()[index]->getValue(); }

juce::AudioBuffer<float> Vst2Reference::render (const juce::AudioBuffer<float>& input)
{
    const auto length = input.getNumSamples();
    // Input and output share one buffer in processBlock, so it needs the larger channel count: 4
    // inputs (main plus side chain) and 2 outputs give 4 channels.
    const auto channels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::AudioBuffer<float> output (2, length);
    juce::MidiBuffer midi;

    // Example: 1000 samples with blockSize 256 run as blocks of 256, 256, 256 and 232.
    for (int start = 0; start < length; start += blockSize)
    {
        const auto count = juce::jmin (blockSize, length - start);
        // The last block can be shorter. Clearing keeps channels beyond the input silent.
        block.setSize (channels, count, false, false, true);
        block.clear();

        for (int ch = 0; ch < juce::jmin (channels, input.getNumChannels()); ++ch)
            block.copyFrom (ch, 0, input, ch, start, count);

        instance->processBlock (block, midi);

        // Only channels 0 and 1 are kept as the stereo result.
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, count);
    }

    return output;
}

juce::MemoryBlock Vst2Reference::saveChunk() const
{
    juce::MemoryBlock chunk;
    // With isPreset false, the bank chunk is taken rather than a single program's.
    juce::VSTPluginFormat::getChunkData (instance.get(), chunk, false);
    return chunk;
}

void Vst2Reference::loadChunk (const juce::MemoryBlock& chunk)
{
    juce::VSTPluginFormat::setChunkData (instance.get(), chunk.getData(), (int) chunk.getSize(), false);
}

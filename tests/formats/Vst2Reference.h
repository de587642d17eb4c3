#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The VST2 build, Kalvoren.so, hosted through JUCE's VST2 hosting: the reference the
    other formats are compared with. */
class Vst2Reference
{
public:
    Vst2Reference (double sampleRate, int blockSize);
    ~Vst2Reference();

    /** Parameters in the plug-in's order: dbEnable, dbMain, dbSense, dbAmount, dbSideChain. */
    void setParameter (int index, float value);
    float parameter (int index) const;

    /** Main input in channels 0 and 1, side chain in 2 and 3; returns the stereo output. */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input);

    juce::MemoryBlock saveChunk() const;
    void loadChunk (const juce::MemoryBlock&);

private:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    int blockSize;
};

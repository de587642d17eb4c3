#pragma once

#include "TruePeakStream.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/**
    The maximum true peak of each channel of a signal as it streams past. Only stretches
    that could beat the peak found so far are interpolated, so quiet passages cost little.
*/
class TruePeakMeter
{
public:
    TruePeakMeter (int channels, double sampleRate);

    /** Adds the next stretch of the signal: the buffer's first `channels` channels. */
    void add (const juce::AudioBuffer<float>& buffer, int numSamples);

    /** Reads the last samples' peaks; call once after the last add(). */
    void finish();

    /** Linear, the largest of any channel; 0 for silence. */
    float getPeak() const noexcept;

private:
    TruePeakStream stream;
    std::vector<float> peaks;
};

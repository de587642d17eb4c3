#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    Counts NaN and infinite samples in a signal as it streams past, and where the first one
    was. Loudness measured over such samples means nothing, so the summary says so instead.
*/
class NonFiniteCounter
{
public:
    void add (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept;

    juce::int64 getCount() const noexcept { return count; }

    /** The frame of the first one; meaningful when getCount() > 0. */
    juce::int64 getFirstFrame() const noexcept { return firstFrame; }

private:
    juce::int64 count = 0, firstFrame = 0, framesSeen = 0;
};

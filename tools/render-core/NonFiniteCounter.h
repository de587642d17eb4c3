#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    Counts the samples no real signal holds as a signal streams past, and where the first one
    was: NaN, infinity and samples beyond the plug-in's own limit for absurdly loud ones, which
    it silences as it takes them in. Loudness measured over such samples means nothing, so the
    summary says so instead.
*/
class NonFiniteCounter
{
public:
    /** False for NaN, infinity and absurdly loud samples. */
    static bool isUsable (float sample) noexcept;

    /** Replaces the unusable samples of the buffer's first `channels` channels with silence. */
    static void silenceUnusable (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept;

    void add (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept;

    juce::int64 getCount() const noexcept { return count; }

    /** The frame of the first one; meaningful when getCount() > 0. */
    juce::int64 getFirstFrame() const noexcept { return firstFrame; }

private:
    static bool holdsUnusable (const float* samples, int numSamples) noexcept;

    juce::int64 count = 0, firstFrame = 0, framesSeen = 0;
};

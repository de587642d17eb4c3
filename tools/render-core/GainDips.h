#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/**
    Short, smooth dips in the gain, applied after the limiter where an encoder overshot the
    ceiling at one spot: lowering the whole file's ceiling for one spot would squeeze every
    other peak and move the encoder's behaviour everywhere.
*/
class GainDips
{
public:
    /** Each dip holds this far either side of its stretch, since an encoder spreads what it
        does to one spot over its frame and the next (LAME's are 24 ms at 48 kHz), then falls
        and recovers over a ramp. */
    static constexpr double holdSeconds = 0.03, rampSeconds = 0.02;

    explicit GainDips (double sampleRate);

    /** Lowers the stretch of `length` frames from `start` by `byDb`, or a dip already there further. */
    void deepen (juce::int64 start, int length, double byDb);

    /** Applies the dips to frames firstFrame onward of the buffer's first `channels` channels. */
    void apply (juce::AudioBuffer<float>&, int channels, juce::int64 firstFrame, int numSamples) const noexcept;

    bool isEmpty() const noexcept { return dips.empty(); }

    bool operator== (const GainDips& other) const noexcept { return dips == other.dips; }

private:
    struct Dip
    {
        juce::int64 start;
        int length;
        double depthDb;

        bool operator== (const Dip& other) const noexcept
        {
            return start == other.start && length == other.length && depthDb == other.depthDb;
        }
    };

    int hold, ramp;
    std::vector<Dip> dips; // by start
};

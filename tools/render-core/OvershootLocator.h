#pragma once

#include "TruePeakStream.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <vector>

/**
    Where a signal's true peak goes over a ceiling, window by window: an encoder's overshoot
    is often one spot (LAME on a hard onset after silence, for one) rather than the whole file.
    Only stretches that could cross the ceiling are interpolated.
*/
class OvershootLocator
{
public:
    static constexpr double windowSeconds = 0.05;

    struct Overshoot
    {
        juce::int64 start = 0;
        int length = 0;
        double overDb = 0.0;
    };

    OvershootLocator (int channels, double sampleRate, double ceilingDbtp);

    /** Adds the next stretch of the signal. */
    void add (const float* const* channels, int numSamples);

    /** Reads the last samples; call once after the last add(). */
    void finish();

    /** The windows over the ceiling, in order; complete after finish(). */
    std::vector<Overshoot> getOvershoots() const;

private:
    struct OverTheCeiling;

    TruePeakStream stream;
    const float ceiling;
    const int windowLength;
    std::map<juce::int64, float> peakOfWindow; // over the ceiling only
    juce::int64 length = 0;
};

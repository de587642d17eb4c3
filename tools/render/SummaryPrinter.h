#pragma once

#include "FileJob.h"

/** The per-file report printed after a render: formats, peaks, level spread, loudness, gain, speed. */
class SummaryPrinter
{
public:
    static juce::String describe (const FileJob& job, const std::optional<LoudnessTarget>& loudnessTarget);

    /** What the loudness target did to one file, in a phrase. */
    static juce::String describeTargetGain (const LoudnessTarget::Gain& gain, const LoudnessTarget& target);

    /** What the true-peak limiter did to one file, in a phrase. */
    static juce::String describeLimiter (const TruePeakLimiter::Work& work, double ceilingDbtp);

private:
    static juce::String formatDuration (double seconds);
    static juce::String formatDb (double value, bool withSign);
};

#pragma once

#include "LoudnessMeter.h"

#include <juce_core/juce_core.h>

/**
    A delivery target: an integrated loudness and a true-peak ceiling. With the true-peak
    limiter (the default) LoudnessSearch finds the gain that reaches the target; without it
    gainFor() gives the one static gain, and the ceiling wins over the loudness, so a file
    with high peaks is left short of the target.
*/
struct LoudnessTarget
{
    static constexpr double minimumLufs = -60.0, maximumLufs = -5.0;
    static constexpr double minimumCeilingDbtp = -20.0, maximumCeilingDbtp = 0.0;
    static constexpr double defaultCeilingDbtp = -1.0;

    struct Preset
    {
        const char* name;
        double integratedLufs, truePeakDbtp;
    };

    /** ebu, podcast, streaming. */
    static const juce::Array<Preset>& presets();
    static const Preset* findPreset (const juce::String& name);

    /** The gain for one file, and what it reaches. */
    struct Gain
    {
        double gainDb = 0.0;
        bool measurable = false; // false: too quiet to measure, no gain applied
        bool heldByCeiling = false; // without the limiter
        bool limited = false; // the true-peak limiter followed the gain
        bool heldByLimiterReduction = false; // the target needed more limiting than allowed
        double reachedLufs = LoudnessMeter::nothingHeard;
    };

    /** Without the limiter. */
    Gain gainFor (const LoudnessMeter::Figures& ridden) const;

    double integratedLufs = -16.0;
    double truePeakDbtp = defaultCeilingDbtp;
    juce::String presetName; // empty without --target
};

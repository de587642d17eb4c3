/*
 * Holds the fixed named delivery presets, found by name ignoring case, and computes the one static
 * gain used when no limiter follows it.
 */
#include "LoudnessTarget.h"

const juce::Array<LoudnessTarget::Preset>& LoudnessTarget::presets()
{
    static const juce::Array<Preset> all {
        Preset { "ebu", -23.0, -1.0 },
        Preset { "podcast", -16.0, -1.0 },
        Preset { "streaming", -14.0, -1.0 },
    };
    return all;
}

const LoudnessTarget::Preset* LoudnessTarget::findPreset (const juce::String& name)
{
    for (const auto& preset : presets())
        if (name.equalsIgnoreCase (preset.name))
            return &preset;

    return nullptr;
}

LoudnessTarget::Gain LoudnessTarget::gainFor (const LoudnessMeter::Figures& ridden) const
{
    Gain gain;

    // Silence has no loudness to correct; raising it toward a target would only lift noise.
    if (! ridden.isMeasurable())
        return gain;

    gain.measurable = true;
    gain.gainDb = integratedLufs - ridden.integratedLufs;

    // With a -16 LUFS target and a ridden file at -24 LUFS peaking at -3 dBTP, 8 dB would peak at
    // 5 dBTP, so the gain drops to 2 dB and reaches -22 LUFS.
    if (ridden.truePeakDbtp + gain.gainDb > truePeakDbtp)
    {
        gain.gainDb = truePeakDbtp - ridden.truePeakDbtp;
        gain.heldByCeiling = true;
    }

    gain.reachedLufs = ridden.integratedLufs + gain.gainDb;
    return gain;
}

#include "LoudnessSearch.h"

#include <cmath>

LoudnessSearch::LoudnessSearch (std::optional<double> integratedLufs, double ceiling, const LoudnessMeter::Figures& ridden)
    : goalLufs (integratedLufs)
    , ceilingDbtp (ceiling)
    , limiterCeilingDbtp (ceiling - marginDb)
    , reachedLufs (ridden.integratedLufs)
    , measurable (ridden.isMeasurable())
{
    // Silence has no loudness to correct; raising it toward a target would only lift noise.
    if (goalLufs.has_value() && measurable)
    {
        gainDb = *goalLufs - ridden.integratedLufs;
        highestGainDb = ceilingDbtp + largestReductionDb - ridden.truePeakDbtp;

        if (gainDb > highestGainDb)
        {
            gainDb = highestGainDb;
            heldByReduction = true;
        }

        reachedLufs = ridden.integratedLufs + gainDb;
    }

    // Where the limiter will not act, loudness follows the gain exactly: no pass needed.
    settled = ! (ridden.truePeakDbtp + gainDb > limiterCeilingDbtp);
}

void LoudnessSearch::take (const LoudnessMeter::Figures& delivered)
{
    ++passes;
    reachedLufs = delivered.integratedLufs;
    const bool withinCeiling = delivered.truePeakDbtp <= ceilingDbtp;
    const double miss = goalLufs.has_value() ? std::abs (*goalLufs - delivered.integratedLufs) : 0.0;

    if (withinCeiling && (! best.has_value() || miss < best->miss))
        best = Pass { gainDb, limiterCeilingDbtp, delivered.integratedLufs, miss };

    if (passes >= maximumPasses)
    {
        // Out of passes: the best one within the ceiling is delivered, written once more.
        if (best.has_value())
        {
            gainDb = best->gainDb;
            limiterCeilingDbtp = best->limiterCeilingDbtp;
            reachedLufs = best->reachedLufs;
        }

        settled = true;
        return;
    }

    if (! withinCeiling)
    {
        limiterCeilingDbtp -= delivered.truePeakDbtp - ceilingDbtp + 0.01;
        return;
    }

    const double error = goalLufs.has_value() ? *goalLufs - delivered.integratedLufs : 0.0;

    if (! goalLufs.has_value() || ! measurable || heldByReduction || std::abs (error) <= accuracyLu)
    {
        settled = true;
        return;
    }

    // Limiting makes loudness grow more slowly than the gain; the last two passes say how much.
    double slope = 1.0;

    if (previous.has_value() && std::abs (gainDb - previous->first) > 1.0e-6)
        slope = juce::jlimit (0.1, 1.0, (delivered.integratedLufs - previous->second) / (gainDb - previous->first));

    previous = std::make_pair (gainDb, delivered.integratedLufs);
    gainDb += error / slope;

    if (gainDb >= highestGainDb)
    {
        gainDb = highestGainDb;
        heldByReduction = true;
    }
}

LoudnessTarget::Gain LoudnessSearch::getGain() const
{
    LoudnessTarget::Gain gain;
    gain.gainDb = gainDb;
    gain.measurable = measurable;
    gain.limited = true;
    gain.heldByLimiterReduction = heldByReduction;
    gain.reachedLufs = reachedLufs;
    return gain;
}

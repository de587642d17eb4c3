#pragma once

#include "LoudnessTarget.h"

/**
    Finds the gain before the true-peak limiter that takes a ridden file to its loudness
    target. Limiting lowers loudness, so each pass's result moves the gain (secant steps)
    until the output lands within `accuracyLu`; a pass whose true peak went over the ceiling
    lowers the limiter's own ceiling instead. Without a loudness target only the ceiling is
    held. The gain never asks the limiter for more than `largestReductionDb`.
*/
class LoudnessSearch
{
public:
    static constexpr double accuracyLu = 0.05;
    static constexpr double largestReductionDb = 12.0;
    /** The limiter aims this far below the ceiling, for the rounding of the output. */
    static constexpr double marginDb = 0.05;
    static constexpr int maximumPasses = 8;

    /** target: the loudness goal, or without one (nullopt integratedLufs) only the ceiling. */
    LoudnessSearch (std::optional<double> integratedLufs, double ceilingDbtp, const LoudnessMeter::Figures& ridden);

    /** True once the current gain and limiter ceiling are the ones to deliver with: those of
        the last pass taken, or, where the passes ran out, of the best one within the ceiling. */
    bool isSettled() const noexcept { return settled; }

    double getGainDb() const noexcept { return gainDb; }
    double getLimiterCeilingDbtp() const noexcept { return limiterCeilingDbtp; }

    /** Takes what a pass at the current gain and limiter ceiling delivered. */
    void take (const LoudnessMeter::Figures& delivered);

    /** The outcome so far, for the summary and the report. */
    LoudnessTarget::Gain getGain() const;
    int getPasses() const noexcept { return passes; }

private:
    const std::optional<double> goalLufs;
    const double ceilingDbtp;
    double gainDb = 0.0, limiterCeilingDbtp = 0.0, highestGainDb = 0.0, reachedLufs = LoudnessMeter::nothingHeard;
    bool measurable = false, heldByReduction = false, settled = false;
    int passes = 0;
    std::optional<std::pair<double, double>> previous; // gain, reached

    /** The pass within the ceiling that came closest to the goal. */
    struct Pass
    {
        double gainDb, limiterCeilingDbtp, reachedLufs, miss;
    };

    std::optional<Pass> best;
};

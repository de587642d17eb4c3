#pragma once

#include "ParameterTable.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

/**
    The level-riding kernel: a wideband peak follower drives a gain toward the
    target level, a 350 Hz to 800 Hz detector band with a threshold opens a
    smoothed gate that decides whether that gain applies, and a side-chain
    follower lifts the signal by whatever the side-chain exceeds the target.

    Plain double-precision arithmetic, no allocation, no knowledge of buses,
    parameters or threads. Both channels of a stereo signal share one gain.
*/
class TrimEngine
{
public:
    /** Samples quieter than this are treated as silence everywhere in the kernel. */
    static constexpr double tinySample = 1.0e-8;

    /** Largest boost the level correction may apply: +20 dB as a gain factor. */
    static constexpr double maximumBoostGain = 10.0;

    TrimEngine() = default;

    /** Recomputes every coefficient for the sample rate and clears the filter memories.
        The followers and the gate keep their states, so a re-preparation does not
        restart the level riding.
    */
    void prepare (double sampleRate);

    /** Processes one sample frame. In mono the caller passes the single main sample as
        both inL and inR, and only outL is written. The outputs may alias the inputs.
        level, sense, amount and sideChain are the 0-to-1 parameter values.
    */
    void processSample (double inL, double inR, double sideL, double sideR, double& outL, double& outR, double level, double sense, double amount, double sideChain, bool mono) noexcept;

    /** One sample frame's inputs with the parameter values in force for it. */
    struct Frame
    {
        double inL = 0, inR = 0, sideL = 0, sideR = 0;
        double level = 0, sense = 0, amount = 0, sideChain = 0;
    };

    /** Processes a run of frames exactly as processSample would one by one, but with the
        kernel's state held in registers for the whole run. read (index) returns a Frame;
        write (index, outL, outR) receives the results (outR is meaningless in mono).
    */
    template <typename ReadFrame, typename WriteFrame>
    void processFrames (int numFrames, bool mono, ReadFrame&& read, WriteFrame&& write) noexcept
    {
        const Kernel constants = kernel;
        State local = state;

        for (int i = 0; i < numFrames; ++i)
        {
            double outL = 0.0, outR = 0.0;
            step (constants, local, read (i), outL, outR, mono);
            write (i, outL, outR);
        }

        state = local;
    }

    /** Retention factor of a one-pole follower that covers a step to within 1 % in the given time. */
    static double followerCoefficient (double sampleRate, double milliseconds);

    double getPeakEnvelope() const noexcept { return state.peakEnvelope; }
    double getBandEnvelope() const noexcept { return state.bandEnvelope; }
    double getGateFactor() const noexcept { return state.gateFactor; }
    double getSideChainEnvelope() const noexcept { return state.sideChainEnvelope; }

    struct FollowerCoefficients
    {
        double peakAttack = 0, peakRelease = 0;
        double bandAttack = 0, bandRelease = 0;
        double gateOpen = 0, gateClose = 0;
        double sideChainAttack = 0, sideChainRelease = 0;
    };

    /** Biquad coefficients, kept unnormalised as designed (a0 included). */
    struct BiquadCoefficients
    {
        double a0 = 0, a1 = 0, a2 = 0, b0 = 0, b1 = 0, b2 = 0;
    };

    const FollowerCoefficients& getFollowerCoefficients() const noexcept { return kernel.followers; }
    const BiquadCoefficients& getDetectorLowPass() const noexcept { return detectorLowPass; }
    const BiquadCoefficients& getDetectorHighPass() const noexcept { return detectorHighPass; }

private:
    /** Direct form I memories of one biquad on one channel. */
    struct FilterMemory
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

    /** The design's coefficients divided by a0. Dividing once here yields the very same
        doubles as dividing at every step, so the filter output is unchanged.
    */
    struct NormalisedBiquad
    {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

        void setFrom (const BiquadCoefficients& c) noexcept
        {
            b0 = c.b0 / c.a0;
            b1 = c.b1 / c.a0;
            b2 = c.b2 / c.a0;
            a1 = c.a1 / c.a0;
            a2 = c.a2 / c.a0;
        }

        double process (double x, FilterMemory& m) const noexcept
        {
            // The previous output enters last, which keeps the feedback path that limits
            // the speed of the recursion to one multiply and one subtraction.
            double y = b0 * x + b1 * m.x1 + b2 * m.x2 - a2 * m.y2 - a1 * m.y1;

            if (__builtin_expect (std::abs (y) < tinySample, 0))
                y = 0.0;

            m.x2 = m.x1;
            m.x1 = x;
            m.y2 = m.y1;
            m.y1 = y;
            return y;
        }
    };

    /** Below this a follower or the gate no longer changes any result (its effect on the
        output is under 1e-29 relative), so it is set to 0 instead of decaying into
        subnormal numbers, which would slow the arithmetic several times over.
    */
    static constexpr double negligibleState = 1.0e-30;

    /** Maps tiny and non-finite samples to 0, so that neither can reach the filters or the
        followers: one NaN or infinity from upstream would otherwise break them for good.
    */
    static double cleanSample (double x) noexcept
    {
        const double magnitude = std::abs (x);
        return (magnitude >= tinySample && magnitude <= DBL_MAX) ? x : 0.0;
    }

    static void follow (double& state, double target, double attack, double release) noexcept
    {
        state = target + (state - target) * (target > state ? attack : release);

        if (__builtin_expect (state < negligibleState, 0))
            state = 0.0;
    }

    /** Everything the per-sample arithmetic reads but never changes. */
    struct Kernel
    {
        FollowerCoefficients followers;
        NormalisedBiquad lowPass, highPass;
    };

    /** Everything the per-sample arithmetic carries from one frame to the next. */
    struct State
    {
        FilterMemory lowPassMemory[2], highPassMemory[2];
        double peakEnvelope = 0.0;
        double bandEnvelope = 0.0;
        double gateFactor = 0.0;
        double sideChainEnvelope = 0.0;

        // Conversions that only change when their parameter does.
        double cachedLevel = -1.0, targetGain = 1.0, targetLogGain = 0.0;
        double cachedSense = -1.0, threshold = 0.0;

        void updateTarget (double level) noexcept;
        void updateThreshold (double sense) noexcept;
    };

    static void step (const Kernel&, State&, const Frame&, double& outL, double& outR, bool mono) noexcept;

    Kernel kernel;
    BiquadCoefficients detectorLowPass, detectorHighPass;
    State state;
};

inline void TrimEngine::State::updateTarget (double level) noexcept
{
    if (level == cachedLevel)
        return;

    cachedLevel = level;
    targetGain = std::pow (10.0, ParameterTable::level.toUnits (level) / 20.0);
    targetLogGain = std::log (targetGain);
}

inline void TrimEngine::State::updateThreshold (double sense) noexcept
{
    if (sense == cachedSense)
        return;

    cachedSense = sense;
    threshold = std::pow (10.0, ParameterTable::sense.toUnits (sense) / 20.0);
}

inline void TrimEngine::processSample (double inL, double inR, double sideL, double sideR, double& outL, double& outR, double level, double sense, double amount, double sideChain, bool mono) noexcept
{
    step (kernel, state, { inL, inR, sideL, sideR, level, sense, amount, sideChain }, outL, outR, mono);
}

inline void TrimEngine::step (const Kernel& k, State& s, const Frame& frame, double& outL, double& outR, bool mono) noexcept
{
    const double inL = cleanSample (frame.inL);
    const double inR = cleanSample (frame.inR);
    const double sideL = cleanSample (frame.sideL);
    const double sideR = cleanSample (frame.sideR);
    const auto& f = k.followers;

    s.updateTarget (frame.level);

    follow (s.peakEnvelope, std::max (std::abs (inL), std::abs (inR)), f.peakAttack, f.peakRelease);

    const double bandL = k.highPass.process (k.lowPass.process (inL, s.lowPassMemory[0]), s.highPassMemory[0]);
    const double bandR = k.highPass.process (k.lowPass.process (inR, s.lowPassMemory[1]), s.highPassMemory[1]);
    follow (s.bandEnvelope, std::max (std::abs (bandL), std::abs (bandR)), f.bandAttack, f.bandRelease);

    s.updateThreshold (frame.sense);

    if (s.bandEnvelope > s.threshold)
    {
        s.gateFactor = 1.0 + (s.gateFactor - 1.0) * f.gateOpen;
    }
    else
    {
        s.gateFactor *= f.gateClose;

        if (__builtin_expect (s.gateFactor < negligibleState, 0))
            s.gateFactor = 0.0;
    }

    double mixL = inL, mixR = inR;
    const double amount = frame.amount;

    if (s.gateFactor != 0.0 && amount != 0.0)
    {
        // 10^(min (20, T - 20 log10 (peak)) * amount / 20), worked in the ratio domain:
        // the target-to-peak ratio capped at +20 dB, raised to amount.
        double gain;

        if (amount == 1.0)
            gain = std::min (maximumBoostGain, s.targetGain / s.peakEnvelope);
        else
            gain = std::exp (amount * std::min (std::log (maximumBoostGain), s.targetLogGain - std::log (s.peakEnvelope)));

        mixL = gain * inL * s.gateFactor + (1.0 - s.gateFactor) * inL;
        mixR = gain * inR * s.gateFactor + (1.0 - s.gateFactor) * inR;
    }

    follow (s.sideChainEnvelope, std::max (std::abs (sideL), std::abs (sideR)), f.sideChainAttack, f.sideChainRelease);

    double lift = 1.0;
    const double sideChain = frame.sideChain;

    // The lift only ever raises the signal: nothing to do until the side-chain passes the target.
    if (sideChain != 0.0 && s.sideChainEnvelope > s.targetGain)
        lift = sideChain == 1.0 ? s.sideChainEnvelope / s.targetGain
                                : std::exp (sideChain * (std::log (s.sideChainEnvelope) - s.targetLogGain));

    outL = lift * mixL;

    if (! mono)
        outR = lift * mixR;
}

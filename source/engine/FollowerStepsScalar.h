#pragma once

#include "BlockKernel.h"
#include "VectorScalar.h"

// Internal linkage: the kernel is compiled once per instruction set, and no function built
// for one may stand in for another's at link time.
namespace
{
/** The followers and the gate, one frame at a time in plain doubles, each step rounding
    exactly as the SSE2 steps (FollowerSteps.h) and the formulas do.
*/
class FollowerStepsScalar
{
public:
    FollowerStepsScalar (const BlockKernel::FollowerCoefficients& coefficients, const BlockKernel::State& s) noexcept
        : k (coefficients)
        , peak (s.peakEnvelope)
        , sideChain (s.sideChainEnvelope)
        , band (s.bandEnvelope)
        , gate (s.gateFactor)
    {
    }

    /** The peak and side-chain followers at frame i. */
    void followInputs (BlockKernel::Scratch& c, int i) noexcept
    {
        peak = follow (peak, c.followerInput[2 * i], k.peakAttack, k.peakRelease);
        sideChain = follow (sideChain, c.followerInput[2 * i + 1], k.sideChainAttack, k.sideChainRelease);
        c.peakEnvelope[i] = peak;
        c.sideChainEnvelope[i] = sideChain;
    }

    /** The band follower and the gate at frame i, from the detector band's outputs of both
        channels at that frame.
    */
    void followBand (double left, double right, BlockKernel::Scratch& c, int i) noexcept
    {
        const double magnitudeL = VectorScalar::abs (left), magnitudeR = VectorScalar::abs (right);
        band = follow (band, VectorScalar::max (magnitudeL, magnitudeR), k.bandAttack, k.bandRelease);

        if (band > c.threshold[i])
        {
            gate = 1.0 + (gate - 1.0) * k.gateOpen;
        }
        else
        {
            gate *= k.gateClose;

            if (gate < BlockKernel::negligibleState)
                gate = 0.0;
        }

        c.gateFactor[i] = gate;
    }

    void save (BlockKernel::State& s) const noexcept
    {
        s.peakEnvelope = peak;
        s.sideChainEnvelope = sideChain;
        s.bandEnvelope = band;
        s.gateFactor = gate;
    }

private:
    /** A follower's step y <- x + (y - x) c, as FollowerSteps::follow: the larger product
        of attack and release, and 0 below negligibleState.
    */
    static double follow (double y, double x, double attack, double release) noexcept
    {
        const double difference = y - x;
        const double next = x + VectorScalar::max (difference * attack, difference * release);
        return next >= BlockKernel::negligibleState ? next : 0.0;
    }

    const BlockKernel::FollowerCoefficients& k;
    double peak, sideChain, band, gate;
};
} // namespace

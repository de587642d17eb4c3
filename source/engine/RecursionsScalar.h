#pragma once

#include "FollowerStepsScalar.h"
#include "VectorScalar.h"

// Internal linkage: the kernel is compiled once per instruction set, and no function built
// for one may stand in for another's at link time.
namespace
{
/** The recursions of a chunk (detector filters, followers, gate) one channel and one frame
    at a time, each sum in the formulas' order: the same doubles as the vector builds.
*/
struct RecursionsScalar
{
    static void run (const BlockKernel::Constants& k, BlockKernel::State& s, BlockKernel::Scratch& c, int n) noexcept
    {
        FollowerStepsScalar followers (k.followers, s);

        for (int i = 0; i < n; ++i)
        {
            followers.followInputs (c, i);

            double band[2];

            for (int channel = 0; channel < 2; ++channel)
                band[channel] = detectorStep (k, s, c.detectorInput[2 * i + channel], channel);

            followers.followBand (band[0], band[1], c, i);
        }

        followers.save (s);
    }

private:
    /** One frame of one channel through both detector filters; returns the band's output. */
    static double detectorStep (const BlockKernel::Constants& k, BlockKernel::State& s, double x, int ch) noexcept
    {
        const double* lp = k.lowPass;
        const double* hp = k.highPass;
        const double low = withoutTinyValue ((((lp[0] * x + lp[1] * s.lowPassX1[ch]) + lp[2] * s.lowPassX2[ch]) - lp[3] * s.lowPassY1[ch])
                                             - lp[4] * s.lowPassY2[ch]);

        // The high-pass filter's input memories are the low-pass filter's output memories.
        const double high = withoutTinyValue (
            (((hp[0] * low + hp[1] * s.lowPassY1[ch]) + hp[2] * s.lowPassY2[ch]) - hp[3] * s.highPassY1[ch]) - hp[4] * s.highPassY2[ch]);

        s.lowPassX2[ch] = s.lowPassX1[ch];
        s.lowPassX1[ch] = x;
        s.lowPassY2[ch] = s.lowPassY1[ch];
        s.lowPassY1[ch] = low;
        s.highPassY2[ch] = s.highPassY1[ch];
        s.highPassY1[ch] = high;
        return high;
    }

    static double withoutTinyValue (double v) noexcept { return VectorScalar::abs (v) >= BlockKernel::tinySample ? v : 0.0; }
};
} // namespace

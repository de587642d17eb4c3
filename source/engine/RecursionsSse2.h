#pragma once

#include "FollowerSteps.h"

// Internal linkage: the kernel is compiled once per instruction set, and no function built
// for one may stand in for another's at link time.
namespace
{
/** The part of a chunk that cannot be vectorised across frames, as each frame needs the
    previous one: the detector filters, the followers and the gate. Both channels' filters
    run as one two-lane vector; each sum keeps the formulas' order, so the detector is
    bit-identical to them.
*/
struct RecursionsSse2
{
    static void run (const BlockKernel::Constants& k, BlockKernel::State& s, BlockKernel::Scratch& c, int n) noexcept
    {
        const auto coefficient = [] (const double* biquad, int index) { return _mm_set1_pd (biquad[index]); };
        const auto lowB0 = coefficient (k.lowPass, 0), lowB1 = coefficient (k.lowPass, 1), lowB2 = coefficient (k.lowPass, 2);
        const auto lowA1 = coefficient (k.lowPass, 3), lowA2 = coefficient (k.lowPass, 4);
        const auto highB0 = coefficient (k.highPass, 0), highB1 = coefficient (k.highPass, 1), highB2 = coefficient (k.highPass, 2);
        const auto highA1 = coefficient (k.highPass, 3), highA2 = coefficient (k.highPass, 4);

        auto lowX1 = _mm_loadu_pd (s.lowPassX1), lowX2 = _mm_loadu_pd (s.lowPassX2);
        auto lowY1 = _mm_loadu_pd (s.lowPassY1), lowY2 = _mm_loadu_pd (s.lowPassY2);
        auto highY1 = _mm_loadu_pd (s.highPassY1), highY2 = _mm_loadu_pd (s.highPassY2);
        FollowerSteps followers (k.followers, s);

        for (int i = 0; i < n; ++i)
        {
            followers.followInputs (c, i);

            const auto x = _mm_load_pd (c.detectorInput + 2 * i);
            const auto low = withoutTinyValues (_mm_sub_pd (
                _mm_sub_pd (_mm_add_pd (_mm_add_pd (_mm_mul_pd (lowB0, x), _mm_mul_pd (lowB1, lowX1)), _mm_mul_pd (lowB2, lowX2)),
                            _mm_mul_pd (lowA1, lowY1)),
                _mm_mul_pd (lowA2, lowY2)));

            // The high-pass filter's input memories are the low-pass filter's output memories.
            const auto high = withoutTinyValues (_mm_sub_pd (
                _mm_sub_pd (_mm_add_pd (_mm_add_pd (_mm_mul_pd (highB0, low), _mm_mul_pd (highB1, lowY1)), _mm_mul_pd (highB2, lowY2)),
                            _mm_mul_pd (highA1, highY1)),
                _mm_mul_pd (highA2, highY2)));

            lowX2 = lowX1;
            lowX1 = x;
            lowY2 = lowY1;
            lowY1 = low;
            highY2 = highY1;
            highY1 = high;

            followers.followBand (high, c, i);
        }

        _mm_storeu_pd (s.lowPassX1, lowX1);
        _mm_storeu_pd (s.lowPassX2, lowX2);
        _mm_storeu_pd (s.lowPassY1, lowY1);
        _mm_storeu_pd (s.lowPassY2, lowY2);
        _mm_storeu_pd (s.highPassY1, highY1);
        _mm_storeu_pd (s.highPassY2, highY2);
        followers.save (s);
    }

    static __m128d withoutTinyValues (__m128d v) noexcept
    {
        return VectorSse2::bitAnd (v, VectorSse2::greaterOrEqual (VectorSse2::abs (v), VectorSse2::broadcast (BlockKernel::tinySample)));
    }
};
} // namespace

#pragma once

#include "FollowerSteps.h"
#include "VectorAvx2.h"

// Internal linkage: the kernel is compiled once per instruction set, and no function built
// for one may stand in for another's at link time.
namespace
{
/** The recursions of a chunk with both detector filters of both channels in one four-lane
    vector. The high-pass filter's input is the low-pass filter's output of the same frame,
    so the two are skewed: at step j, lanes 0 and 1 hold the low-pass filter of frame j (left,
    right) and lanes 2 and 3 the high-pass filter of frame j - 2, whose input the step before
    last made. Two steps rather than one keep the hand-over off the filters' chain of
    dependent operations. Each lane does exactly the arithmetic of the two-lane version, so
    the results are the same; there are half as many filter instructions.
*/
struct RecursionsAvx2
{
    static void run (const BlockKernel::Constants& k, BlockKernel::State& s, BlockKernel::Scratch& c, int n) noexcept
    {
        const auto coefficient = [&k] (int index)
        { return _mm256_setr_pd (k.lowPass[index], k.lowPass[index], k.highPass[index], k.highPass[index]); };
        const Filters filters { coefficient (0), coefficient (1), coefficient (2), coefficient (3), coefficient (4) };

        // Inputs and outputs one and two steps back: in the low-pass lanes the samples and
        // the low-pass outputs, in the high-pass lanes the low-pass and high-pass outputs two
        // frames earlier. Steps 0 and 1's high-pass lanes would redo the chunk before's last
        // two frames; their results are replaced by the state's, so the values they would
        // need and the state does not keep are 0.
        const auto zero = _mm_setzero_pd();
        Lanes lanes { filters,
                      join (_mm_loadu_pd (s.lowPassX1), zero),
                      join (_mm_loadu_pd (s.lowPassX2), zero),
                      join (_mm_loadu_pd (s.lowPassY1), zero),
                      join (_mm_loadu_pd (s.lowPassY2), zero) };
        const auto sample = [&c] (int frame) { return _mm_load_pd (c.detectorInput + 2 * frame); };
        const auto lastX = sample (n - 1), previousX = n > 1 ? sample (n - 2) : _mm_loadu_pd (s.lowPassX1);
        FollowerSteps followers (k.followers, s);

        followers.followInputs (c, 0);
        lanes.advance (sample (0));
        lanes.replaceHighPass (_mm_loadu_pd (s.highPassY2));

        if (n > 1)
            followers.followInputs (c, 1);

        lanes.advance (n > 1 ? sample (1) : zero);
        lanes.replaceHighPass (_mm_loadu_pd (s.highPassY1));

        for (int j = 2; j < n; ++j)
        {
            followers.followInputs (c, j);
            lanes.advance (sample (j));
            followers.followBand (highHalf (lanes.out1), c, j - 2);
        }

        // The last two frames' high-pass steps; what the low-pass lanes do meanwhile is not used.
        for (int j = n > 2 ? n : 2; j < n + 2; ++j)
        {
            lanes.advance (zero);
            followers.followBand (highHalf (lanes.out1), c, j - 2);
        }

        _mm_storeu_pd (s.lowPassX1, lastX);
        _mm_storeu_pd (s.lowPassX2, previousX);
        _mm_storeu_pd (s.lowPassY1, highHalf (lanes.in1));
        _mm_storeu_pd (s.lowPassY2, highHalf (lanes.in2));
        _mm_storeu_pd (s.highPassY1, highHalf (lanes.out1));
        _mm_storeu_pd (s.highPassY2, highHalf (lanes.out2));
        followers.save (s);
    }

private:
    /** b0, b1, b2, a1, a2, divided by a0: the low-pass filter's in lanes 0 and 1, the
        high-pass filter's in lanes 2 and 3.
    */
    struct Filters
    {
        __m256d b0, b1, b2, a1, a2;
    };

    static __m256d join (__m128d low, __m128d high) noexcept { return _mm256_set_m128d (high, low); }
    static __m128d lowHalf (__m256d v) noexcept { return _mm256_castpd256_pd128 (v); }
    static __m128d highHalf (__m256d v) noexcept { return _mm256_extractf128_pd (v, 1); }

    /** Both filters' outputs for the input in, in the formulas' order; tiny values become 0. */
    static __m256d step (const Filters& f, __m256d in, __m256d in1, __m256d in2, __m256d out1, __m256d out2) noexcept
    {
        const auto y = _mm256_sub_pd (
            _mm256_sub_pd (_mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (f.b0, in), _mm256_mul_pd (f.b1, in1)), _mm256_mul_pd (f.b2, in2)),
                           _mm256_mul_pd (f.a1, out1)),
            _mm256_mul_pd (f.a2, out2));
        return VectorAvx2::bitAnd (y, VectorAvx2::greaterOrEqual (VectorAvx2::abs (y), VectorAvx2::broadcast (BlockKernel::tinySample)));
    }

    /** The filters' lanes with their inputs and outputs one and two steps back. */
    struct Lanes
    {
        const Filters& filters;
        __m256d in1, in2, out1, out2;

        /** One step: the low-pass filters take the samples x, the high-pass filters the
            low-pass outputs of two steps ago.
        */
        void advance (__m128d x) noexcept
        {
            const auto in = join (x, lowHalf (out2));
            const auto out = step (filters, in, in1, in2, out1, out2);
            in2 = in1;
            in1 = in;
            out2 = out1;
            out1 = out;
        }

        void replaceHighPass (__m128d highPass) noexcept { out1 = join (lowHalf (out1), highPass); }
    };
};
} // namespace

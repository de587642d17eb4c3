#pragma once

#include "BlockKernel.h"
#include "VectorSse2.h"

// Internal linkage: the kernel is compiled once per instruction set, and no function built
// for one may stand in for another's at link time.
namespace
{
/** The followers and the gate, one frame at a time in SSE2 registers: the peak and the
    side-chain followers as one two-lane vector, then the band follower and the gate. Every
    step rounds exactly as the formulas do.
*/
class FollowerSteps
{
public:
    FollowerSteps (const BlockKernel::FollowerCoefficients& k, const BlockKernel::State& s) noexcept
        : inputAttack (_mm_set_pd (k.sideChainAttack, k.peakAttack))
        , inputRelease (_mm_set_pd (k.sideChainRelease, k.peakRelease))
        , bandAttack (_mm_set_sd (k.bandAttack))
        , bandRelease (_mm_set_sd (k.bandRelease))
        , negligible (_mm_set1_pd (BlockKernel::negligibleState))
        , gateOpen (k.gateOpen)
        , gateClose (k.gateClose)
        , envelopes (_mm_set_pd (s.sideChainEnvelope, s.peakEnvelope))
        , band (_mm_set_sd (s.bandEnvelope))
        , gate (s.gateFactor)
    {
    }

    /** The peak and side-chain followers at frame i. */
    void followInputs (BlockKernel::Scratch& c, int i) noexcept
    {
        envelopes = follow (envelopes, _mm_load_pd (c.followerInput + 2 * i), inputAttack, inputRelease);
        _mm_storel_pd (c.peakEnvelope + i, envelopes);
        _mm_storeh_pd (c.sideChainEnvelope + i, envelopes);
    }

    /** The band follower and the gate at frame i, from the detector band's outputs of both
        channels at that frame.
    */
    void followBand (__m128d detectorBand, BlockKernel::Scratch& c, int i) noexcept
    {
        const auto magnitude = VectorSse2::abs (detectorBand);
        band = follow (band, _mm_max_sd (magnitude, _mm_unpackhi_pd (magnitude, magnitude)), bandAttack, bandRelease);

        if (_mm_cvtsd_f64 (band) > c.threshold[i])
        {
            gate = 1.0 + (gate - 1.0) * gateOpen;
        }
        else
        {
            gate *= gateClose;

            if (gate < BlockKernel::negligibleState)
                gate = 0.0;
        }

        c.gateFactor[i] = gate;
    }

    void save (BlockKernel::State& s) const noexcept
    {
        s.peakEnvelope = _mm_cvtsd_f64 (envelopes);
        s.sideChainEnvelope = _mm_cvtsd_f64 (_mm_unpackhi_pd (envelopes, envelopes));
        s.bandEnvelope = _mm_cvtsd_f64 (band);
        s.gateFactor = gate;
    }

private:
    /** A follower's step y <- x + (y - x) c, c the attack coefficient when x > y and the
        release coefficient otherwise. Attack is the faster (smaller) coefficient, so the
        chosen product is always the larger of the two: a max gives the same double as the
        comparison would. Values below negligibleState become 0.
    */
    __m128d follow (__m128d y, __m128d x, __m128d attack, __m128d release) const noexcept
    {
        const auto difference = _mm_sub_pd (y, x);
        const auto next = _mm_add_pd (x, _mm_max_pd (_mm_mul_pd (difference, attack), _mm_mul_pd (difference, release)));
        return _mm_and_pd (next, _mm_cmpge_pd (next, negligible));
    }

    const __m128d inputAttack, inputRelease, bandAttack, bandRelease, negligible;
    const double gateOpen, gateClose;
    __m128d envelopes, band;
    double gate;
};
} // namespace

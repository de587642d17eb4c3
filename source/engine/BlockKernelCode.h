#pragma once

// The block kernel, written once and compiled once per instruction set (BlockKernel*.cpp).
// A chunk runs in four passes: parameter conversions and cleaned inputs; the recursions
// (filters, followers, gate) frame by frame (Recursions*.h); the gains and the lift several
// frames at a time; the mix, the meters' peaks and the results several frames at a time. Every pass rounds
// each frame's arithmetic in the same order whatever the chunk or vector width, so results
// do not depend on how a signal is cut into blocks, nor on the instruction set.

#include "BlockKernel.h"
#include "VectorMath.h"

#include <cmath>
#include <cstddef>

namespace
{
using namespace BlockKernel;

/** A parameter value as the kernel may use it: hosts can set anything, NaN included. */
inline double usableParameter (double value) noexcept { return value >= 0.0 ? (value <= 1.0 ? value : 1.0) : 0.0; }

inline double larger (double a, double b) noexcept { return a > b ? a : b; }

/** A level in decibels as a linear amplitude. */
inline double amplitudeOf (double decibels) noexcept { return std::pow (10.0, decibels / 20.0); }

/** The kernel for one instruction set: Wide does the arithmetic of several frames at once,
    Recursions the frame-by-frame part.
*/
template <typename Wide, typename Recursions>
struct ChunkKernel
{
    using Vector = typename Wide::Vector;
    using Math = VectorMath<Wide>;
    static constexpr int lanes = Wide::lanes;
    static constexpr std::size_t laneCount = Wide::lanes;

    template <typename Sample>
    static void process (const Constants& k, State& s, Scratch& c, const Channels<Sample>& io, int n, Peaks& peaks) noexcept
    {
        convertParameters (k, s, c, n);
        loadInputs (c, io, n);
        Recursions::run (k, s, c, n);
        mixAndStore (c, io, n, peaks);
    }

    /** Level and Sense are converted only when they change; Amount and Side Chain only need
        to be usable.
    */
    static void convertParameters (const Constants& k, State& s, Scratch& c, int n) noexcept
    {
        for (int i = 0; i < n; i += lanes)
        {
            const auto level = Wide::load (c.level + i);
            const auto sense = Wide::load (c.sense + i);
            const bool unchanged = ! Wide::any (Wide::bitOr (Wide::notEqual (level, Wide::broadcast (s.convertedLevel)),
                                                             Wide::notEqual (sense, Wide::broadcast (s.convertedSense))));

            if (unchanged || i + lanes > n)
            {
                Wide::store (c.targetGain + i, Wide::broadcast (s.targetGain));
                Wide::store (c.targetLogGain + i, Wide::broadcast (s.targetLogGain));
                Wide::store (c.threshold + i, Wide::broadcast (s.threshold));
            }

            if (! unchanged)
                for (int j = i; j < i + lanes && j < n; ++j)
                    convertFrame (k, s, c, j);

            const auto zero = Wide::broadcast (0.0), one = Wide::broadcast (1.0);
            // max gives its second operand for NaN, which makes a NaN count as 0.
            Wide::store (c.amount + i, Wide::min (Wide::max (Wide::load (c.amount + i), zero), one));
            Wide::store (c.sideChain + i, Wide::min (Wide::max (Wide::load (c.sideChain + i), zero), one));
        }
    }

    static void convertFrame (const Constants& k, State& s, Scratch& c, int i) noexcept
    {
        if (c.level[i] != s.convertedLevel)
        {
            s.convertedLevel = c.level[i];
            s.targetGain = amplitudeOf (k.level.decibelsAt (usableParameter (c.level[i])));
            s.targetLogGain = std::log (s.targetGain);
        }

        if (c.sense[i] != s.convertedSense)
        {
            s.convertedSense = c.sense[i];
            s.threshold = amplitudeOf (k.sense.decibelsAt (usableParameter (c.sense[i])));
        }

        c.targetGain[i] = s.targetGain;
        c.targetLogGain[i] = s.targetLogGain;
        c.threshold[i] = s.threshold;
    }

    /** Host samples from frame i on; past n the lanes are silent. */
    template <typename Sample>
    static Vector loadInput (const Sample* samples, int i, int n) noexcept
    {
        if (i + lanes <= n)
            return clean (Wide::loadSamples (samples + i));

        Sample padded[laneCount] = {};

        for (int j = 0; i + j < n; ++j)
            padded[j] = samples[i + j];

        return clean (Wide::loadSamples (padded));
    }

    template <typename Sample>
    static void storeOutput (Sample* samples, int i, int n, Vector v) noexcept
    {
        if (i + lanes <= n)
        {
            Wide::storeSamples (samples + i, v);
            return;
        }

        Sample padded[laneCount];
        Wide::storeSamples (padded, v);

        for (int j = 0; i + j < n; ++j)
            samples[i + j] = padded[j];
    }

    /** Tiny samples become silence; non-finite and absurdly loud ones too, so that none can
        reach the filters or the followers: one of them would break them for good.
    */
    static Vector clean (Vector x) noexcept
    {
        const auto magnitude = Wide::abs (x);
        return Wide::bitAnd (x,
                             Wide::bitAnd (Wide::greaterOrEqual (magnitude, Wide::broadcast (tinySample)),
                                           Wide::lessOrEqual (magnitude, Wide::broadcast (largestSample))));
    }

    template <typename Sample>
    static void loadInputs (Scratch& c, const Channels<Sample>& io, int n) noexcept
    {
        const auto silence = Wide::broadcast (0.0);

        for (int i = 0; i < n; i += lanes)
        {
            const auto left = loadInput (io.left, i, n);
            const auto right = io.right != nullptr ? loadInput (io.right, i, n) : left;
            Wide::store (c.inL + i, left);
            Wide::store (c.inR + i, right);
            Wide::storeInterleaved (c.detectorInput + 2 * i, left, right);

            const auto sideLeft = io.sideLeft != nullptr ? loadInput (io.sideLeft, i, n) : silence;
            const auto sideRight = io.sideRight != nullptr ? loadInput (io.sideRight, i, n) : sideLeft;
            const auto peak = Wide::max (Wide::abs (left), Wide::abs (right));
            const auto side = Wide::max (Wide::abs (sideLeft), Wide::abs (sideRight));
            Wide::storeInterleaved (c.followerInput + 2 * i, peak, side);
        }
    }

    /** out = h (g in gate + (1 - gate) in), in the formulas' order, with the gain g and the
        lift h worked in the ratio domain: g = 10^(min (20, T - 20 log10 (peak)) * amount / 20)
        = min (10, 10^(T/20) / peak)^amount and h = 10^(max (0, Ls - T) * sideChain / 20) =
        max (1, side / 10^(T/20))^sideChain.
    */
    template <typename Sample>
    static void mixAndStore (const Scratch& c, const Channels<Sample>& io, int n, Peaks& peaks) noexcept
    {
        const auto zero = Wide::broadcast (0.0), one = Wide::broadcast (1.0);
        auto peakL = zero, peakR = zero;

        for (int i = 0; i < n; i += lanes)
        {
            const auto targetGain = Wide::load (c.targetGain + i);
            const auto gate = Wide::load (c.gateFactor + i);
            const auto gain = gainOf (c, i, targetGain, gate);
            const auto lift = liftOf (c, i, targetGain);

            // Lanes past n hold silence, whose results are 0 or, from stale values, NaN; max
            // gives its second operand where either is NaN, so neither reaches the peaks.
            const auto open = Wide::sub (one, gate);
            const auto inL = Wide::load (c.inL + i);
            const auto outL = Wide::mul (lift, Wide::add (Wide::mul (Wide::mul (gain, inL), gate), Wide::mul (open, inL)));
            storeOutput (io.left, i, n, outL);
            peakL = Wide::max (Wide::abs (outL), peakL);

            if (io.right != nullptr)
            {
                const auto inR = Wide::load (c.inR + i);
                const auto outR = Wide::mul (lift, Wide::add (Wide::mul (Wide::mul (gain, inR), gate), Wide::mul (open, inR)));
                storeOutput (io.right, i, n, outR);
                peakR = Wide::max (Wide::abs (outR), peakR);
            }
        }

        double lanePeaks[2][laneCount];
        Wide::storeSamples (lanePeaks[0], peakL);
        Wide::storeSamples (lanePeaks[1], peakR);

        for (int lane = 0; lane < lanes; ++lane)
        {
            peaks.left = larger (peaks.left, lanePeaks[0][lane]);
            peaks.right = larger (peaks.right, lanePeaks[1][lane]);
        }
    }

    /** The correction's gain of the frames from i on: a division where Amount is 1, an
        exponential where it is partial and the gate open; where the gate is shut the gain is
        not used, so whether it was worked out makes no difference.
    */
    static Vector gainOf (const Scratch& c, int i, Vector targetGain, Vector gate) noexcept
    {
        const auto zero = Wide::broadcast (0.0), one = Wide::broadcast (1.0);
        const auto amount = Wide::load (c.amount + i);
        const auto peak = Wide::load (c.peakEnvelope + i);
        const auto full = Wide::equal (amount, one);
        const auto ratio = [&] { return Wide::min (Wide::broadcast (maximumBoostGain), Wide::div (targetGain, peak)); };

        if (! Wide::any (Wide::bitAndNot (full, Wide::bitAnd (Wide::notEqual (amount, zero), Wide::notEqual (gate, zero)))))
            return Wide::any (full) ? Wide::select (full, ratio(), one) : one;

        const auto logRatio = Wide::sub (Wide::load (c.targetLogGain + i), Math::log (peak));
        const auto partial = Math::exp (Wide::mul (amount, Wide::min (Wide::broadcast (logMaximumBoostGain), logRatio)));
        return Wide::any (full) ? Wide::select (full, ratio(), partial) : partial;
    }

    /** The side-chain's lift of the frames from i on: 1 unless the side-chain is above the
        target, then a division where Side Chain is 1 and an exponential where it is partial.
    */
    static Vector liftOf (const Scratch& c, int i, Vector targetGain) noexcept
    {
        const auto one = Wide::broadcast (1.0);
        const auto sideChain = Wide::load (c.sideChain + i);
        const auto side = Wide::load (c.sideChainEnvelope + i);
        const auto lifting = Wide::bitAnd (Wide::greater (side, targetGain), Wide::notEqual (sideChain, Wide::broadcast (0.0)));

        if (! Wide::any (lifting))
            return one;

        const auto full = Wide::equal (sideChain, one);
        const auto ratio = [&] { return Wide::div (side, targetGain); };
        Vector lift;

        if (Wide::any (Wide::bitAndNot (full, lifting)))
        {
            lift = Math::exp (Wide::mul (sideChain, Wide::sub (Math::log (side), Wide::load (c.targetLogGain + i))));

            if (Wide::any (full))
                lift = Wide::select (full, ratio(), lift);
        }
        else
        {
            lift = ratio();
        }

        return Wide::select (lifting, lift, one);
    }

    static constexpr double logMaximumBoostGain = 2.302585092994046; // ln 10
};
} // namespace

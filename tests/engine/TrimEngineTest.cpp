#include <gtest/gtest.h>

#include "engine/TrimEngine.h"
#include "support/ReferenceTrimEngine.h"
#include "support/TableScales.h"
#include "support/TestSignals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace
{
struct Settings
{
    double level, sense, amount, sideChain;
};

const Settings defaults { 0.5, 0.0, 1.0, 0.0 };

double decibelsToGain (double db) { return std::pow (10.0, db / 20.0); }

bool closeRelative (double a, double b, double tolerance)
{
    return a == b || std::abs (a - b) <= tolerance * std::max (std::abs (a), std::abs (b));
}

/** Runs a signal through a fresh engine and returns the left output. */
std::vector<double> run (TrimEngine& engine,
                         const std::vector<double>& left,
                         const std::vector<double>& right,
                         const std::vector<double>& side,
                         const Settings& s)
{
    std::vector<double> out (left.size());

    for (std::size_t i = 0; i < left.size(); ++i)
    {
        double outR = 0.0;
        const double sideSample = side.empty() ? 0.0 : side[i];
        engine.processSample (left[i], right[i], sideSample, sideSample, out[i], outR, s.level, s.sense, s.amount, s.sideChain, false);
    }

    return out;
}

TrimEngine preparedEngine (double sampleRate = 48000.0)
{
    TrimEngine engine;
    engine.prepare (sampleRate, tableScales());
    return engine;
}

/** The instruction sets of the block kernel that this build has and this processor runs. */
std::vector<TrimEngine::InstructionSet> instructionSets()
{
    std::vector<TrimEngine::InstructionSet> sets;

    for (const auto set : { TrimEngine::InstructionSet::scalar, TrimEngine::InstructionSet::sse2, TrimEngine::InstructionSet::avx2 })
        if (TrimEngine::isAvailable (set))
            sets.push_back (set);

    return sets;
}

TrimEngine preparedEngine (TrimEngine::InstructionSet set, double sampleRate = 48000.0)
{
    TrimEngine::useInstructionSet (set);
    TrimEngine engine = preparedEngine (sampleRate);
    TrimEngine::useInstructionSet (TrimEngine::fastestInstructionSet());
    return engine;
}

/** A follower of the engine equals the formulas' to the last bit, except where the formulas'
    has decayed below 1e-30, which the engine sets to 0 rather than let it turn subnormal.
*/
bool sameFollower (double engine, double formulas) { return engine == formulas || (engine == 0.0 && formulas < 1e-29); }

/** The parameter values of frame i in the sweeps: Level glides through its range now and
    then, Sense and Amount step every few hundred frames, Side Chain every few thousand.
*/
TrimEngine::Parameters sweptParameters (const Settings& s, std::size_t i)
{
    const double level = (i / 24000) % 5 == 4 ? std::fmod ((double) i / 120000.0, 1.0) : s.level;
    const double sense = (i / 700) % 5 == 4 ? std::fmod (s.sense + 0.35, 1.0) : s.sense;
    const double amount = (i / 300) % 9 == 8 ? 1.0 - s.amount : s.amount;
    const double sideChain = (i / 5000) % 4 == 3 ? 0.0 : s.sideChain;
    return { level, sense, amount, sideChain };
}
} // namespace

TEST (TrimEngine, FollowerCoefficientsMatchTheDesignFigures)
{
    const struct
    {
        double sampleRate, attack, band, release;
    } cases[] = {
        { 48000.0, 0.9261187281287935, 0.990451772034801, 0.9995204098124498 },
        { 44100.0, 0.9198538297760341, 0.9896117714845641, 0.9994780081461754 },
    };

    for (const auto& c : cases)
    {
        const auto engine = preparedEngine (c.sampleRate);
        const auto& f = engine.getFollowerCoefficients();
        EXPECT_NEAR (f.peakAttack, c.attack, 1e-15);
        EXPECT_NEAR (f.bandAttack, c.band, 1e-15);
        EXPECT_NEAR (f.gateOpen, c.band, 1e-15);
        EXPECT_NEAR (f.sideChainAttack, c.band, 1e-15);

        for (double release : { f.peakRelease, f.bandRelease, f.gateClose, f.sideChainRelease })
            EXPECT_NEAR (release, c.release, 1e-15);
    }
}

TEST (TrimEngine, DetectorFiltersAreTheDesignedBiquads)
{
    const auto engine = preparedEngine (48000.0);
    const double wl = 2.0 * 3.141592653589793 * 800.0 / 48000.0, al = std::sin (wl) / 1.6;
    const auto& low = engine.getDetectorLowPass();
    EXPECT_NEAR (low.a0, 1 + al, 1e-15);
    EXPECT_NEAR (low.a1, -2 * std::cos (wl), 1e-15);
    EXPECT_NEAR (low.b1, 1 - std::cos (wl), 1e-15);
    EXPECT_EQ (low.b0, low.b2);

    const double wh = 2.0 * 3.141592653589793 * 350.0 / 48000.0;
    const auto& high = engine.getDetectorHighPass();
    EXPECT_NEAR (high.b1, -(1 + std::cos (wh)), 1e-15);
    EXPECT_NEAR (high.a2, 1 - std::sin (wh) / 1.6, 1e-15);
}

// The kernel against the literal formulas, frame by frame, over the sweeps at several sample
// rates and on both instruction sets: the outputs within 1e-12, and the detector's and the
// followers' states to the last bit, since a detector fault may not show in the output
// (the band follower reaches it only through the threshold comparison).
TEST (TrimEngine, MatchesTheFormulasOverTheSweeps)
{
    const Settings settings[] = {
        defaults,
        { 0.5, 0.5, 0.5, 0.5 },
        { 0.0, 0.2, 0.37, 1.0 },
        { 1.0, 1.0, 0.8, 0.25 },
    };

    for (const auto set : instructionSets())
    {
        for (const double fs : { 44100.0, 48000.0, 96000.0 })
        {
            const auto left = TestSignals::speechLike (fs, 5.0, 1);
            const auto right = TestSignals::speechLike (fs, 5.0, 2);
            const auto side = TestSignals::speechLike (fs, 5.0, 3);

            for (const auto& s : settings)
            {
                SCOPED_TRACE (testing::Message() << "instruction set " << (int) set << ", " << fs << " Hz, level " << s.level << " sense "
                                                 << s.sense << " amount " << s.amount << " side chain " << s.sideChain);
                TrimEngine engine = preparedEngine (set, fs);
                ReferenceTrimEngine reference;
                reference.prepare (fs);

                for (std::size_t i = 0; i < left.size(); ++i)
                {
                    const auto p = sweptParameters (s, i);
                    double outL, outR, refL, refR;
                    engine.processSample (left[i],
                                          right[i],
                                          side[i],
                                          side[i] * 0.5,
                                          outL,
                                          outR,
                                          p.level,
                                          p.sense,
                                          p.amount,
                                          p.sideChain,
                                          false);
                    reference.processSample (left[i],
                                             right[i],
                                             side[i],
                                             side[i] * 0.5,
                                             refL,
                                             refR,
                                             p.level,
                                             p.sense,
                                             p.amount,
                                             p.sideChain,
                                             false);

                    ASSERT_TRUE (closeRelative (outL, refL, 1e-12) && closeRelative (outR, refR, 1e-12))
                        << "sample " << i << ": " << outL << " / " << refL << ", " << outR << " / " << refR;
                    ASSERT_TRUE (sameFollower (engine.getPeakEnvelope(), reference.peak)) << "peak, sample " << i;
                    ASSERT_TRUE (sameFollower (engine.getBandEnvelope(), reference.band)) << "band, sample " << i;
                    ASSERT_TRUE (sameFollower (engine.getGateFactor(), reference.gate)) << "gate, sample " << i;
                    ASSERT_TRUE (sameFollower (engine.getSideChainEnvelope(), reference.side)) << "side chain, sample " << i;
                }
            }
        }
    }
}

// Blocks of any size, with the parameters changing inside them, give the very results of
// frame-by-frame processing on either instruction set; mono reads and writes the left
// channel only.
TEST (TrimEngine, BlocksOfAnySizeMatchFrameByFrameProcessing)
{
    const double fs = 48000.0;
    const Settings s { 0.5, 0.5, 0.5, 0.5 };
    const auto speechL = TestSignals::speechLike (fs, 4.0, 1), speechR = TestSignals::speechLike (fs, 4.0, 2);
    auto side = TestSignals::speechLike (fs, 4.0, 3);

    for (auto& sample : side)
        sample *= 4.0;

    for (const bool mono : { false, true })
    {
        std::vector<double> expectedL (speechL.size()), expectedR (speechL.size());
        TrimEngine frameByFrame = preparedEngine (TrimEngine::InstructionSet::scalar, fs);

        for (std::size_t i = 0; i < speechL.size(); ++i)
        {
            const auto p = sweptParameters (s, i);
            frameByFrame.processSample (speechL[i],
                                        mono ? speechL[i] : speechR[i],
                                        side[i],
                                        side[i],
                                        expectedL[i],
                                        expectedR[i],
                                        p.level,
                                        p.sense,
                                        p.amount,
                                        p.sideChain,
                                        mono);
        }

        for (const auto set : instructionSets())
        {
            for (const int blockSize : { 1, 2, 3, 7, 64, 65, 127, 1000, 4096 })
            {
                SCOPED_TRACE (testing::Message()
                              << (mono ? "mono" : "stereo") << ", instruction set " << (int) set << ", blocks of " << blockSize);
                TrimEngine engine = preparedEngine (set, fs);
                auto left = speechL, right = speechR;
                const auto untouchedRight = right;
                double peakLeft = 0.0, peakRight = 0.0;

                for (std::size_t start = 0; start < left.size(); start += (std::size_t) blockSize)
                {
                    const int length = (int) std::min<std::size_t> ((std::size_t) blockSize, left.size() - start);
                    const TrimEngine::Channels<double> channels { left.data() + start,
                                                                  mono ? nullptr : right.data() + start,
                                                                  side.data() + start,
                                                                  nullptr };
                    const auto peaks =
                        engine.processBlock (channels, length, [&] (int i) { return sweptParameters (s, start + (std::size_t) i); });
                    peakLeft = std::max (peakLeft, peaks.left);
                    peakRight = std::max (peakRight, peaks.right);
                }

                EXPECT_EQ (left, expectedL);
                EXPECT_EQ (right, mono ? untouchedRight : expectedR);
                EXPECT_EQ (engine.getBandEnvelope(), frameByFrame.getBandEnvelope());
                EXPECT_EQ (engine.getGateFactor(), frameByFrame.getGateFactor());

                double expectedPeakLeft = 0.0, expectedPeakRight = 0.0;

                for (std::size_t i = 0; i < left.size(); ++i)
                {
                    expectedPeakLeft = std::max (expectedPeakLeft, std::abs (expectedL[i]));
                    expectedPeakRight = std::max (expectedPeakRight, std::abs (expectedR[i]));
                }

                EXPECT_EQ (peakLeft, expectedPeakLeft);

                if (! mono)
                    EXPECT_EQ (peakRight, expectedPeakRight);
            }
        }
    }
}

// Every instruction set gives the scalar build's very bits, in both sample types, where hosts
// send parameter values outside 0 to 1 or NaN, which take the kernel's clamping and
// conversion paths, and for the partial and full Amount and Side Chain paths of the gain.
TEST (TrimEngine, EveryInstructionSetGivesTheScalarBuildsBits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Settings cases[] = {
        { 0.5, 0.2, 1.0, 1.0 }, { 0.1, 0.4, 0.37, 0.81 }, { nan, nan, nan, nan }, { -3.0, 7.0, -0.5, 2.0 }, { 1.0, 0.0, 0.0, 0.0 },
    };
    const auto speechL = TestSignals::speechLike (48000.0, 1.0, 11), speechR = TestSignals::speechLike (48000.0, 1.0, 12);
    auto side = TestSignals::speechLike (48000.0, 1.0, 13);

    for (auto& sample : side)
        sample *= 6.0;

    // Both channels' results, then the peaks and the followers and gate as they end.
    const auto render = [&] (TrimEngine::InstructionSet set, const Settings& s, auto sample)
    {
        using Sample = decltype (sample);
        std::vector<Sample> left (speechL.begin(), speechL.end()), right (speechR.begin(), speechR.end());
        const std::vector<Sample> sideChain (side.begin(), side.end());
        TrimEngine engine = preparedEngine (set);
        const auto peaks = engine.processBlock (TrimEngine::Channels<Sample> { left.data(), right.data(), sideChain.data(), nullptr },
                                                (int) left.size(),
                                                [&] (int i) { return sweptParameters (s, (std::size_t) i); });
        left.insert (left.end(), right.begin(), right.end());
        const std::vector<double> figures { peaks.left,
                                            peaks.right,
                                            engine.getPeakEnvelope(),
                                            engine.getBandEnvelope(),
                                            engine.getGateFactor(),
                                            engine.getSideChainEnvelope() };
        return std::make_pair (left, figures);
    };

    const auto sameBits = [] (const auto& a, const auto& b)
    { return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (a[0])) == 0; };

    for (const auto& s : cases)
    {
        const auto scalarDoubles = render (TrimEngine::InstructionSet::scalar, s, 0.0);
        const auto scalarFloats = render (TrimEngine::InstructionSet::scalar, s, 0.0f);

        for (const auto set : instructionSets())
        {
            SCOPED_TRACE (testing::Message() << "instruction set " << (int) set << ", level " << s.level << ", sense " << s.sense
                                             << ", amount " << s.amount << ", side chain " << s.sideChain);
            const auto doubles = render (set, s, 0.0);
            const auto floats = render (set, s, 0.0f);
            EXPECT_TRUE (sameBits (doubles.first, scalarDoubles.first));
            EXPECT_TRUE (sameBits (doubles.second, scalarDoubles.second));
            EXPECT_TRUE (sameBits (floats.first, scalarFloats.first));
            EXPECT_TRUE (sameBits (floats.second, scalarFloats.second));
        }
    }
}

// Single-precision blocks are widened into the kernel and rounded on the way out.
TEST (TrimEngine, SinglePrecisionBlocksRoundTheDoubleResults)
{
    const auto speech = TestSignals::speechLike (48000.0, 1.0, 8);
    std::vector<float> floats (speech.begin(), speech.end());
    std::vector<double> doubles (floats.begin(), floats.end());

    for (const auto set : instructionSets())
    {
        TrimEngine floatEngine = preparedEngine (set), doubleEngine = preparedEngine (set);
        auto f = floats;
        auto d = doubles;
        const auto parameters = [] (int) { return TrimEngine::Parameters { 0.3, 0.1, 0.6, 0.4 }; };
        floatEngine.processBlock (TrimEngine::Channels<float> { f.data(), nullptr, f.data(), nullptr }, 333, parameters);
        doubleEngine.processBlock (TrimEngine::Channels<double> { d.data(), nullptr, d.data(), nullptr }, 333, parameters);

        for (std::size_t i = 0; i < 333; ++i)
            ASSERT_EQ (f[i], (float) d[i]) << i;

        EXPECT_EQ (f[333], floats[333]);
    }
}

TEST (TrimEngine, ClosedGateWithSilentSideChainPassesTheInputExactly)
{
    // A -40 dB tone stays below the -30 dB threshold of Sense 1, so the gate never opens.
    TrimEngine engine = preparedEngine();
    const auto tone = TestSignals::sine (48000.0, 1.0, 600.0, 0.01);
    const auto out = run (engine, tone, tone, {}, { 0.5, 1.0, 1.0, 0.0 });

    // Apart from the near-zero crossings, which fall below the noise floor, not a bit changes.
    auto expected = tone;

    for (auto& sample : expected)
        if (std::abs (sample) < TrimEngine::tinySample)
            sample = 0.0;

    EXPECT_EQ (engine.getGateFactor(), 0.0);
    EXPECT_EQ (out, expected);
}

TEST (TrimEngine, NoAmountAndNoSideChainPassTheInputExactly)
{
    // The gate opens and settles (a follower stops a few rounding steps short of its goal),
    // and the output stays bit-identical to the input throughout.
    TrimEngine engine = preparedEngine();
    const auto tone = TestSignals::square (48000.0, 2.0, 500.0, 0.5);
    const auto out = run (engine, tone, tone, {}, { 0.5, 0.0, 0.0, 0.0 });

    ASSERT_GT (engine.getGateFactor(), 1.0 - 1e-13);
    EXPECT_EQ (out, tone);
}

TEST (TrimEngine, SamplesBelowTheFloorComeOutAsExactZero)
{
    TrimEngine engine = preparedEngine();

    for (double tiny : { 5e-9, -5e-9, 9.99e-9, 1e-300 })
    {
        double outL = 1.0, outR = 1.0;
        // A loud side-chain would lift anything that got through.
        engine.processSample (tiny, tiny, 1.0, 1.0, outL, outR, 0.0, 0.0, 1.0, 1.0, false);
        EXPECT_EQ (outL, 0.0);
        EXPECT_EQ (outR, 0.0);
        EXPECT_FALSE (std::signbit (outL));
    }
}

// Square waves at 500 Hz settle the peak envelope at exactly their amplitude and open the
// gate fully, so the gain equals the correction.
TEST (TrimEngine, CorrectionFiguresForSettledPeakLevels)
{
    const struct
    {
        double amplitude, amount, expectedDb;
    } cases[] = {
        { 1.0, 1.0, -6.0 },
        { 0.01, 1.0, 20.0 }, // limited: T - Lp would be +34 dB
        { 1.0, 0.5, -3.0 },
        { 0.01, 0.5, 10.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "amplitude " << c.amplitude << " amount " << c.amount);
        TrimEngine engine = preparedEngine();
        const auto tone = TestSignals::square (48000.0, 2.0, 500.0, c.amplitude);
        const auto out = run (engine, tone, tone, {}, { 0.5, 0.0, c.amount, 0.0 });

        ASSERT_NEAR (engine.getPeakEnvelope(), c.amplitude, c.amplitude * 1e-13);
        ASSERT_GT (engine.getGateFactor(), 1.0 - 1e-13);
        EXPECT_NEAR (out.back() / tone.back(), decibelsToGain (c.expectedDb), 1e-12);
    }
}

// The engine reads what Level and Sense mean from the scales it is prepared with, never from
// the plug-in's own table: other scales move the target and the threshold accordingly.
TEST (TrimEngine, TargetAndThresholdFollowTheScalesGivenAtPreparation)
{
    const auto table = tableScales();
    const TrimEngine::DecibelRange steadyMinus3 { -3.0, -3.0 }, minus24To0 { -24.0, 0.0 }, minus10To0 { -10.0, 0.0 };
    const struct
    {
        const char* name;
        TrimEngine::Scales scales;
        double amplitude, level, sense, expectedDb;
    } cases[] = {
        { "table", table, 1.0, 0.5, 0.0, -6.0 },
        { "wider level range", { minus24To0, table.sense }, 1.0, 0.5, 0.0, -12.0 },
        { "level fixed at -3 dB", { steadyMinus3, table.sense }, 1.0, 0.9, 0.0, -3.0 },
        { "table threshold -30 dB opens", table, 0.1, 0.5, 1.0, 14.0 },
        { "threshold 0 dB stays shut", { table.level, minus10To0 }, 0.1, 0.5, 1.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TrimEngine engine;
        engine.prepare (48000.0, c.scales);
        const auto tone = TestSignals::square (48000.0, 2.0, 500.0, c.amplitude);
        const auto out = run (engine, tone, tone, {}, { c.level, c.sense, 1.0, 0.0 });

        EXPECT_NEAR (out.back() / tone.back(), decibelsToGain (c.expectedDb), 1e-12);
    }
}

TEST (TrimEngine, FullScaleSideChainAtLowestTargetLiftsTwelveDecibels)
{
    for (bool gateOpen : { false, true })
    {
        SCOPED_TRACE (gateOpen ? "gate open" : "gate closed");
        TrimEngine engine = preparedEngine();
        // Quiet DC on the main input stays below the -30 dB threshold; a 500 Hz square at
        // -20 dB opens the gate. Amount 0 takes the correction out, leaving only the lift.
        const auto main = gateOpen ? TestSignals::square (48000.0, 2.0, 500.0, 0.1) : std::vector<double> (96000, 0.01);
        const auto side = TestSignals::square (48000.0, 2.0, 500.0, 1.0);
        const auto out = run (engine, main, main, side, { 0.0, 1.0, 0.0, 1.0 });

        ASSERT_NEAR (engine.getSideChainEnvelope(), 1.0, 1e-13);

        if (gateOpen)
            EXPECT_GT (engine.getGateFactor(), 0.999);
        else
            EXPECT_EQ (engine.getGateFactor(), 0.0);

        EXPECT_NEAR (out.back() / main.back(), decibelsToGain (12.0), 1e-12);
    }
}

TEST (TrimEngine, SteadyDcLetsTheGateClose)
{
    TrimEngine engine = preparedEngine();
    const auto tone = TestSignals::sine (48000.0, 1.0, 600.0, 0.5);
    run (engine, tone, tone, {}, defaults);
    ASSERT_GT (engine.getGateFactor(), 0.99);

    const std::vector<double> dc (48000 * 5, 0.5);
    run (engine, dc, dc, {}, defaults);
    EXPECT_LT (engine.getBandEnvelope(), 1e-3);
    EXPECT_LT (engine.getGateFactor(), 1e-6);
    EXPECT_NEAR (engine.getPeakEnvelope(), 0.5, 1e-13);
}

TEST (TrimEngine, PrepareClearsFiltersButKeepsFollowersAndGate)
{
    TrimEngine engine = preparedEngine (48000.0);
    ReferenceTrimEngine reference;
    reference.prepare (48000.0);
    const auto speech = TestSignals::speechLike (48000.0, 2.0, 7);

    for (double sample : speech)
    {
        double a, b, c, d;
        engine.processSample (sample, sample, 0, 0, a, b, 0.5, 0.0, 1.0, 0.0, false);
        reference.processSample (sample, sample, 0, 0, c, d, 0.5, 0.0, 1.0, 0.0, false);
    }

    const double peak = engine.getPeakEnvelope(), band = engine.getBandEnvelope(), gate = engine.getGateFactor();
    ASSERT_GT (gate, 0.0);
    engine.prepare (96000.0, tableScales());
    reference.prepare (96000.0);
    EXPECT_EQ (engine.getPeakEnvelope(), peak);
    EXPECT_EQ (engine.getBandEnvelope(), band);
    EXPECT_EQ (engine.getGateFactor(), gate);

    // Cleared memories show in the output right after preparing: it keeps matching the
    // formulas only if the engine cleared exactly what the reference cleared.
    for (std::size_t i = 0; i < 4800; ++i)
    {
        double outL, outR, refL, refR;
        engine.processSample (speech[i], speech[i], 0, 0, outL, outR, 0.5, 0.0, 1.0, 0.0, false);
        reference.processSample (speech[i], speech[i], 0, 0, refL, refR, 0.5, 0.0, 1.0, 0.0, false);
        ASSERT_TRUE (closeRelative (outL, refL, 1e-12)) << i;
    }
}

// Hosts pass on any rate they are told, NaN included. A rate that is not a finite positive
// number changes nothing; one that is merely absurd may make odd sound while it lasts, but
// the next proper rate brings back finite output. (A NaN rate once left NaN in the followers,
// which every later preparation carried over, so the output stayed NaN for good.)
TEST (TrimEngine, ABadSampleRateNeverOutlastsTheNextProperOne)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double rate;
        bool refused;
    } cases[] = { { nan, true },     { -nan, true }, { inf, true },      { -inf, true },
                  { 0.0, true },     { -0.0, true }, { -48000.0, true }, { std::numeric_limits<double>::denorm_min(), false },
                  { 1e-300, false }, { 1.0, false }, { 1e300, false } };

    const auto speech = TestSignals::speechLike (48000.0, 0.6, 8);
    const std::vector<double> first (speech.begin(), speech.begin() + 9600), second (speech.begin() + 9600, speech.begin() + 19200),
        third (speech.begin() + 19200, speech.end());
    const Settings s { 0.5, 0.2, 0.6, 0.0 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "rate " << c.rate);
        TrimEngine told = preparedEngine(), untold = preparedEngine();
        run (told, first, first, {}, s);
        run (untold, first, first, {}, s);

        told.prepare (c.rate, tableScales());
        const auto during = run (told, second, second, {}, s);
        const auto expectedDuring = run (untold, second, second, {}, s);

        told.prepare (48000.0, tableScales());
        untold.prepare (48000.0, tableScales());
        const auto after = run (told, third, third, {}, s);
        const auto expectedAfter = run (untold, third, third, {}, s);

        if (c.refused)
        {
            EXPECT_EQ (during, expectedDuring);
            EXPECT_EQ (after, expectedAfter);
            EXPECT_EQ (told.getFollowerCoefficients().peakAttack, untold.getFollowerCoefficients().peakAttack);
        }

        for (const double state : { told.getPeakEnvelope(), told.getBandEnvelope(), told.getGateFactor(), told.getSideChainEnvelope() })
            EXPECT_TRUE (std::isfinite (state));

        EXPECT_TRUE (std::all_of (after.begin(), after.end(), [] (double x) { return std::isfinite (x); }));
    }
}

TEST (TrimEngine, MonoNeverWritesTheRightOutput)
{
    TrimEngine engine = preparedEngine();
    const auto speech = TestSignals::speechLike (48000.0, 1.0, 4);

    for (double sample : speech)
    {
        double outL = 0.0, outR = 12345.0;
        engine.processSample (sample, sample, 0.5, 0.5, outL, outR, 0.5, 0.0, 1.0, 1.0, true);
        ASSERT_EQ (outR, 12345.0);
    }
}

// One NaN, infinity or absurdly large number from a faulty plug-in upstream must not break
// the level riding: it is treated as silence, and the engine continues exactly as if it
// had been. (A sample near 1e300 used to overflow the detector filters and leave NaN in the
// band follower for good, keeping the gate shut even after a new preparation.)
TEST (TrimEngine, NonFiniteAndAbsurdSamplesAreTreatedAsSilence)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double values[] = { nan, -nan, inf, -inf, 1e300, -1e300, std::numeric_limits<double>::max(), 1.0000001e10, -3e15 };
    const auto speech = TestSignals::speechLike (48000.0, 2.0, 5);
    const auto side = TestSignals::speechLike (48000.0, 2.0, 6);
    const Settings s { 0.5, 0.2, 0.6, 0.7 };

    for (const double value : values)
    {
        for (const auto set : instructionSets())
        {
            SCOPED_TRACE (testing::Message() << value << ", instruction set " << (int) set);
            auto hostile = speech, hostileSide = side, cleaned = speech, cleanedSide = side;

            for (const std::size_t position : { 1000, 30000, 30001, 70000 })
            {
                hostile[position] = hostileSide[position + 5] = value;
                cleaned[position] = cleanedSide[position + 5] = 0.0;
            }

            TrimEngine faulty = preparedEngine (set), clean = preparedEngine (set);
            const auto out = run (faulty, hostile, hostile, hostileSide, s);
            const auto expected = run (clean, cleaned, cleaned, cleanedSide, s);

            EXPECT_EQ (out, expected);
            EXPECT_EQ (faulty.getBandEnvelope(), clean.getBandEnvelope());
            EXPECT_EQ (faulty.getGateFactor(), clean.getGateFactor());
            EXPECT_EQ (faulty.getSideChainEnvelope(), clean.getSideChainEnvelope());
        }
    }
}

// Up to +200 dBFS a sample is taken as signal, and the loudest leaves every state finite:
// an in-band tone opens the gate again afterwards.
TEST (TrimEngine, LoudestAcceptedSamplesLeaveTheStateFinite)
{
    for (const auto set : instructionSets())
    {
        TrimEngine engine = preparedEngine (set);
        const auto square = TestSignals::square (48000.0, 0.5, 500.0, TrimEngine::largestSample);
        const auto out = run (engine, square, square, square, { 0.0, 1.0, 0.5, 0.5 });

        for (const double state :
             { engine.getPeakEnvelope(), engine.getBandEnvelope(), engine.getGateFactor(), engine.getSideChainEnvelope() })
            EXPECT_TRUE (std::isfinite (state));

        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (double x) { return std::isfinite (x); }));
        EXPECT_NE (out.back(), 0.0);

        engine.prepare (48000.0, tableScales());
        const auto tone = TestSignals::sine (48000.0, 4.0, 600.0, 0.1);
        run (engine, tone, tone, {}, defaults);
        EXPECT_GT (engine.getGateFactor(), 0.99);
    }
}

// After a loud passage and long digital silence the followers must reach exact zero
// rather than linger as subnormal numbers, which cost many times the normal arithmetic.
TEST (TrimEngine, StateNeverBecomesSubnormalInSilence)
{
    TrimEngine engine = preparedEngine();
    const auto loud = TestSignals::square (48000.0, 1.0, 500.0, 1.0);
    const auto side = loud;
    run (engine, loud, loud, side, { 0.5, 0.0, 0.5, 0.5 });

    double outL, outR;

    for (int i = 0; i < 48000 * 60; ++i)
    {
        engine.processSample (0.0, 0.0, 0.0, 0.0, outL, outR, 0.5, 0.0, 0.5, 0.5, false);

        for (double state : { engine.getPeakEnvelope(), engine.getBandEnvelope(), engine.getGateFactor(), engine.getSideChainEnvelope() })
            ASSERT_NE (std::fpclassify (state), FP_SUBNORMAL) << "after " << i << " samples of silence";
    }

    EXPECT_EQ (engine.getPeakEnvelope(), 0.0);
    EXPECT_EQ (engine.getGateFactor(), 0.0);
}

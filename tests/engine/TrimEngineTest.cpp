#include <gtest/gtest.h>

#include "engine/TrimEngine.h"
#include "support/ReferenceTrimEngine.h"
#include "support/TestSignals.h"

#include <cmath>
#include <limits>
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
std::vector<double> run (TrimEngine& engine, const std::vector<double>& left, const std::vector<double>& right, const std::vector<double>& side, const Settings& s)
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
    engine.prepare (sampleRate);
    return engine;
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

// The optimised kernel against the literal formulas, sample by sample, over minutes of
// speech-like audio with parameter moves and a side-chain, at several settings.
TEST (TrimEngine, MatchesTheFormulasOverMinutesOfAudio)
{
    const double fs = 48000.0;
    const auto left = TestSignals::speechLike (fs, 60.0, 1);
    const auto right = TestSignals::speechLike (fs, 60.0, 2);
    const auto side = TestSignals::speechLike (fs, 60.0, 3);

    const Settings settings[] = {
        defaults,
        { 0.5, 0.5, 0.5, 0.5 },
        { 0.0, 0.2, 0.37, 1.0 },
        { 1.0, 1.0, 0.8, 0.25 },
    };

    for (const auto& s : settings)
    {
        SCOPED_TRACE (testing::Message() << "level " << s.level << " sense " << s.sense << " amount " << s.amount << " side chain " << s.sideChain);
        TrimEngine engine = preparedEngine (fs);
        ReferenceTrimEngine reference;
        reference.prepare (fs);
        int mismatches = 0;

        for (std::size_t i = 0; i < left.size() && mismatches < 5; ++i)
        {
            // Sweep Level slowly through its range too, so the cached conversions are exercised.
            const double level = (i / 96000) % 7 == 6 ? std::fmod ((double) i / 480000.0, 1.0) : s.level;
            double outL, outR, refL, refR;
            engine.processSample (left[i], right[i], side[i], side[i] * 0.5, outL, outR, level, s.sense, s.amount, s.sideChain, false);
            reference.processSample (left[i], right[i], side[i], side[i] * 0.5, refL, refR, level, s.sense, s.amount, s.sideChain, false);

            if (! closeRelative (outL, refL, 1e-12) || ! closeRelative (outR, refR, 1e-12))
            {
                ++mismatches;
                ADD_FAILURE() << "sample " << i << ": " << outL << " / " << refL << ", " << outR << " / " << refR;
            }
        }

        EXPECT_TRUE (closeRelative (engine.getGateFactor(), reference.gate, 1e-12) || reference.gate < 1e-29);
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
    engine.prepare (96000.0);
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

// One NaN or infinity from a faulty plug-in upstream must not break the level riding:
// it is treated as silence, and the engine continues exactly as if it had been.
TEST (TrimEngine, NonFiniteSamplesAreTreatedAsSilence)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto speech = TestSignals::speechLike (48000.0, 3.0, 5);
    const auto side = TestSignals::speechLike (48000.0, 3.0, 6);

    auto hostile = speech, hostileSide = side, cleaned = speech, cleanedSide = side;
    const std::size_t positions[] = { 1000, 30000, 30001, 70000 };
    const double values[] = { nan, inf, -inf, -nan };

    for (std::size_t k = 0; k < 4; ++k)
    {
        hostile[positions[k]] = values[k];
        hostileSide[positions[k] + 5] = values[3 - k];
        cleaned[positions[k]] = 0.0;
        cleanedSide[positions[k] + 5] = 0.0;
    }

    TrimEngine faulty = preparedEngine(), clean = preparedEngine();
    const Settings s { 0.5, 0.2, 0.6, 0.7 };
    const auto out = run (faulty, hostile, hostile, hostileSide, s);
    const auto expected = run (clean, cleaned, cleaned, cleanedSide, s);

    EXPECT_EQ (out, expected);
    EXPECT_TRUE (std::isfinite (faulty.getPeakEnvelope()) && std::isfinite (faulty.getBandEnvelope()));
    EXPECT_TRUE (std::isfinite (faulty.getGateFactor()) && std::isfinite (faulty.getSideChainEnvelope()));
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

/*
 * These tests run KalvorenAudioProcessor through ProcessorRig and check how it handles blocks:
 * bypass, meters, channel layouts, single and double precision, independence from block size,
 * non-finite audio and parameters, oversized blocks, and a stored golden render. Four-channel
 * buffers hold the main pair followed by the side-chain pair, as raiseSideChain and the layout
 * test treat them. Output is checked in one of three ways: against ReferenceTrimEngine stepped per
 * sample, bit for bit against another rig's output, or against the GoldenRender data. Each test
 * builds its own rigs, so no processor state carries from one test to another.
 */
#include <gtest/gtest.h>

#include "processor/KalvorenAudioProcessor.h"
#include "support/GoldenRender.h"
#include "support/ParameterValues.h"
#include "support/ProcessorRig.h"
#include "support/ReferenceTrimEngine.h"
#include "support/SpeechBuffer.h"
#include "support/TestSignals.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Shorthands for the bus layouts used by the rigs and the layout table.
const auto mono = juce::AudioChannelSet::mono();
const auto stereo = juce::AudioChannelSet::stereo();
const auto disabled = juce::AudioChannelSet::disabled();

using Rig = ProcessorRig;

/** Sets the four float parameters, Enable on. */
void set (Rig& rig, float level, float sense, float amount, float sideChain)
{
    // The fields are Enable at 1, then level, sense, amount and side-chain, all as normalised
    // values.
    ParameterValues { 1.0f, level, sense, amount, sideChain }.applyTo (rig.processor);
}

/** Raises the side-chain channels, from firstChannel on, above the target. */
template <typename Sample>
void raiseSideChain (juce::AudioBuffer<Sample>& buffer, int firstChannel, Sample gain)
{
    // Applies gain from firstChannel to the last channel. With a disabled side-chain, firstChannel
    // equals the channel count, so nothing changes.
    for (int channel = firstChannel; channel < buffer.getNumChannels(); ++channel)
        buffer.applyGain (channel, 0, buffer.getNumSamples(), gain);
}

template <typename Sample>
bool identical (const juce::AudioBuffer<Sample>& a, const juce::AudioBuffer<Sample>& b)
{
    // The check compares bits through memcmp, not values: 0.0 and -0.0 differ, while two NaNs with
    // the same bits match.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (Sample) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}
} // namespace

// The rows come in pairs on either side of the thresholds, for example 0.000009 giving 0 and
// 0.00001 giving 1, or 1.41252 giving 10 and 1.41253 giving 11. Infinity counts as the top
// segment, and NaN counts as none.
TEST (MeterSegments, ThresholdsAreTheDecimalMarks)
{
    const struct
    {
        double magnitude;
        int segments;
    } table[] = {
        { 0.0, 0 },
        { 0.000009, 0 },
        { 0.00001, 1 },
        { 0.00397, 1 },
        { 0.00398, 2 },
        { 0.01584, 3 },
        { 0.06309, 4 },
        { 0.12589, 5 },
        { 0.25118, 6 },
        { 0.35481, 7 },
        { 0.50118, 8 },
        { 0.70793, 8 },
        { 0.70794, 9 },
        { 0.99999, 9 },
        { 1.0, 10 },
        { 1.41252, 10 },
        { 1.41253, 11 },
        { 1.0e30, 11 },
        { std::numeric_limits<double>::infinity(), 11 },
        { std::numeric_limits<double>::quiet_NaN(), 0 },
    };

    for (const auto& row : table)
        EXPECT_EQ (KalvorenAudioProcessor::meterSegments (row.magnitude), row.segments) << row.magnitude;
}

TEST (BlockProcessing, EnableOffLeavesAudioAndMetersUntouchedInBothPrecisions)
{
    Rig rig;
    auto firstBlock = speechBuffer<float> (4, 48000.0, 0.2);
    // A first block with Enable on sets the meters, so the test can tell that bypass leaves them
    // at these values instead of clearing them.
    rig.process (firstBlock, 512);
    const int left = rig.processor.meterLeft, right = rig.processor.meterRight;
    ASSERT_GT (left, 0);

    // A value of 0.0 turns Enable off for the blocks that follow.
    rig.processor.getEnableParameter().setValueNotifyingHost (0.0f);

    auto floats = speechBuffer<float> (4, 48000.0, 0.5);
    const auto floatsBefore = floats;
    rig.process (floats, 512);
    EXPECT_TRUE (identical (floats, floatsBefore));

    auto doubles = speechBuffer<double> (4, 48000.0, 0.5);
    doubles.applyGain (3.0); // louder, so changed meters would show
    const auto doublesBefore = doubles;
    rig.process (doubles, 512);
    EXPECT_TRUE (identical (doubles, doublesBefore));

    EXPECT_EQ (rig.processor.meterLeft, left);
    EXPECT_EQ (rig.processor.meterRight, right);
}

TEST (BlockProcessing, ZeroLengthBlockResetsTheMeters)
{
    Rig rig;
    auto audio = speechBuffer<double> (4, 48000.0, 0.2);
    rig.process (audio, 512);
    ASSERT_GT (rig.processor.meterLeft, 0);

    // Four channels and no samples, passed straight to processBlock.
    juce::AudioBuffer<double> empty (4, 0);
    juce::MidiBuffer midi;
    rig.processor.processBlock (empty, midi);
    EXPECT_EQ (rig.processor.meterLeft, 0);
    EXPECT_EQ (rig.processor.meterRight, 0);
}

// The processor must hand the engine exactly the samples, channels and parameter values
// that the block holds: its output is compared with the formulas run directly.
TEST (BlockProcessing, FeedsTheEngineTheSelectedChannels)
{
    const struct
    {
        juce::AudioChannelSet main, sideChain;
        const char* description;
    } layouts[] = {
        { stereo, stereo, "stereo with stereo side-chain" }, { stereo, mono, "stereo with mono side-chain" },
        { stereo, disabled, "stereo without side-chain" },   { mono, stereo, "mono with stereo side-chain" },
        { mono, disabled, "mono without side-chain" },
    };

    for (const auto& l : layouts)
    {
        SCOPED_TRACE (l.description);
        Rig rig (l.main, l.sideChain);
        // Level 0, sense 0.3, amount 0.7, and side-chain at full, so the side-chain channels
        // affect the result.
        set (rig, 0.0f, 0.3f, 0.7f, 1.0f);
        auto buffer = speechBuffer<double> (rig.channels(), 48000.0, 2.0);
        // Side-chain channels start right after the main ones. A disabled side-chain makes this a
        // no-op.
        raiseSideChain (buffer, l.main.size(), 4.0);
        const auto input = buffer;
        rig.process (buffer, 480);

        // The reference runs at the same rate and is stepped once per sample, using the parameter
        // values the processor holds after set.
        ReferenceTrimEngine reference;
        reference.prepare (48000.0);
        const int mainChannels = l.main.size(), sideChannels = l.sideChain.size();
        const bool isStereo = mainChannels == 2;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // A mono main bus feeds channel 0 as both left and right.
            const double inL = input.getSample (0, i), inR = input.getSample (isStereo ? 1 : 0, i);
            // With no side-chain the reference gets 0; a mono side-chain feeds its only channel to
            // both sides.
            const double sideL = sideChannels > 0 ? input.getSample (mainChannels, i) : 0.0;
            const double sideR = sideChannels > 1 ? input.getSample (mainChannels + 1, i) : sideL;
            double refL = 0.0, refR = -1.0;
            reference.processSample (inL,
                                     inR,
                                     sideL,
                                     sideR,
                                     refL,
                                     refR,
                                     rig.processor.getLevelParameter().get(),
                                     rig.processor.getSenseParameter().get(),
                                     rig.processor.getAmountParameter().get(),
                                     rig.processor.getSideChainParameter().get(),
                                     ! isStereo);

            // The tolerance is relative: 1e-12 of the reference value. An exact 0.0 in the
            // reference must therefore come out as exactly 0.0.
            ASSERT_NEAR (buffer.getSample (0, i), refL, 1e-12 * std::abs (refL)) << i;

            if (isStereo)
                ASSERT_NEAR (buffer.getSample (1, i), refR, 1e-12 * std::abs (refR)) << i;
        }

        // Side-chain channels are inputs only: they come back as they went in.
        for (int channel = mainChannels; channel < buffer.getNumChannels(); ++channel)
            EXPECT_EQ (std::memcmp (buffer.getReadPointer (channel),
                                    input.getReadPointer (channel),
                                    sizeof (double) * (size_t) buffer.getNumSamples()),
                       0);

        // Meters count segments; a mono main bus keeps the right meter at 0.
        EXPECT_GT (rig.processor.meterLeft, 0);

        if (! isStereo)
            EXPECT_EQ (rig.processor.meterRight, 0);
    }
}

TEST (BlockProcessing, SinglePrecisionRunsThroughTheDoublePath)
{
    Rig floatRig, doubleRig;
    auto floats = speechBuffer<float> (4, 48000.0, 1.0);
    juce::AudioBuffer<double> doubles;
    // Both rigs start from identical input. The float result must equal the double result rounded
    // to float, sample by sample.
    doubles.makeCopyOf (floats);

    floatRig.process (floats, 512);
    doubleRig.process (doubles, 512);

    for (int channel = 0; channel < 4; ++channel)
        for (int i = 0; i < floats.getNumSamples(); ++i)
            ASSERT_EQ (floats.getSample (channel, i), (float) doubles.getSample (channel, i));

    EXPECT_EQ (floatRig.processor.meterLeft, doubleRig.processor.meterLeft);
    EXPECT_EQ (floatRig.processor.meterRight, doubleRig.processor.meterRight);
}

TEST (BlockProcessing, PeakOfExactlyFullScaleLightsTenSegments)
{
    const struct
    {
        double peak;
        int segments;
    } cases[] = { { 1.0, 10 }, { 1.41253, 11 }, { 0.000009, 0 }, { 0.0, 0 } };

    for (const auto& c : cases)
    {
        // No correction and no lift: the block comes out as it went in.
        Rig rig;
        // Level 0.5 with zero sense, amount and side-chain is the setting under which the block is
        // expected to pass unchanged.
        set (rig, 0.5f, 0.0f, 0.0f, 0.0f);
        juce::AudioBuffer<double> buffer (4, 256);
        buffer.clear();
        // A negative peak on the right shows that the meter reads magnitude. Both channels must
        // light the same number of segments.
        buffer.setSample (0, 100, c.peak);
        buffer.setSample (1, 50, -c.peak);
        rig.process (buffer, 256);

        EXPECT_EQ (buffer.getSample (0, 100), c.peak);
        EXPECT_EQ (rig.processor.meterLeft, c.segments) << c.peak;
        EXPECT_EQ (rig.processor.meterRight, c.segments) << c.peak;
    }
}

TEST (BlockProcessing, TinySamplesComeOutAsExactZero)
{
    Rig rig;
    // Full amount and full side-chain, the setting with the most lift.
    set (rig, 0.0f, 0.0f, 1.0f, 1.0f);
    juce::AudioBuffer<double> buffer (4, 64);
    buffer.clear();

    for (int i = 0; i < 64; ++i)
    {
        // Values of 5e-9 and -5e-9 on the main pair must come out as exactly 0.0, even with a
        // full-scale side-chain on channel 2.
        buffer.setSample (0, i, 5e-9);
        buffer.setSample (1, i, -5e-9);
        buffer.setSample (2, i, 1.0); // a loud side-chain lifts whatever gets through
    }

    rig.process (buffer, 64);

    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), 0.0);
        EXPECT_EQ (buffer.getSample (1, i), 0.0);
    }
}

// Block size must never change the sound: the engine runs per sample and carries its state.
TEST (BlockProcessing, OutputIsTheSameForEveryBlockSize)
{
    const auto input = speechBuffer<float> (4, 48000.0, 1.0);
    juce::AudioBuffer<float> expected;

    // The first size, 4096, sets the expected output. 7 and 4096 do not divide the 48000 frames
    // evenly, and 1 runs the processor sample by sample.
    for (int blockSize : { 4096, 1, 7, 512, 1000 })
    {
        // Announced as 512 even when blocks of 4096 are run.
        Rig rig (stereo, stereo, 48000.0, 512);
        set (rig, 0.3f, 0.1f, 0.5f, 0.5f);
        auto buffer = input;
        rig.process (buffer, blockSize);

        if (expected.getNumSamples() == 0)
            expected = buffer;
        else
            EXPECT_TRUE (identical (buffer, expected)) << "block size " << blockSize;
    }
}

// Hostile material at every sample rate and block size: the output stays finite and within
// the largest gain the design allows (+20 dB of boost times +12 dB of lift for a full-scale
// side-chain at the lowest target), and the processor recovers to normal riding afterwards.
TEST (BlockProcessing, HostileAudioStaysFiniteAndBoundedAtAllRatesAndBlockSizes)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // A gain of 32 dB is 20 dB of boost plus 12 dB of lift, about 39.8 times.
    const double maximumGain = std::pow (10.0, 32.0 / 20.0);

    for (double sampleRate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        for (int blockSize : { 1, 7, 4096 })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, blocks of " << blockSize);
            Rig rig (stereo, stereo, sampleRate, blockSize);
            set (rig, 0.0f, 0.0f, 1.0f, 1.0f);

            // 0.4 s is, for example, 19200 frames at 48 kHz, which makes each fifth 3840 frames.
            const int length = (int) (sampleRate * 0.4);
            juce::AudioBuffer<float> buffer (4, length);
            const auto square = TestSignals::square (sampleRate, 0.4, 440.0, 1.0);
            const auto speech = TestSignals::speechLike (sampleRate, 0.4, 3);

            for (int i = 0; i < length; ++i)
            {
                // i * 5 / length splits the buffer into five equal sections numbered 0 to 4.
                const int section = i * 5 / length; // square, DC, silence, faults, speech
                const float main = section == 0   ? (float) square[(size_t) i]
                                   : section == 1 ? 1.0f
                                   : section == 2 ? 0.0f
                                   : section == 3 ? (i % 3 == 0   ? nan
                                                     : i % 3 == 1 ? inf
                                                                  : -inf)
                                                  : (float) speech[(size_t) i];
                buffer.setSample (0, i, main);
                // In the fault section the right channel is negated, so its +inf and -inf swap
                // places and NaN stays NaN.
                buffer.setSample (1, i, section == 3 ? -main : main);
                // The side-chain carries NaN and +inf in the fault section, and a square wave and
                // 0.5 DC elsewhere.
                buffer.setSample (2, i, section == 3 ? nan : (float) square[(size_t) i]);
                buffer.setSample (3, i, section == 3 ? inf : 0.5f);
            }

            const auto input = buffer;
            rig.process (buffer, blockSize);

            for (int channel = 0; channel < 2; ++channel)
            {
                for (int i = 0; i < length; ++i)
                {
                    const float in = input.getSample (channel, i), out = buffer.getSample (channel, i);
                    ASSERT_TRUE (std::isfinite (out)) << "channel " << channel << " sample " << i;
                    // Where the input was not finite, only 1e-6 of output is allowed.
                    ASSERT_LE (std::abs (out), (std::isfinite (in) ? std::abs (in) : 0.0f) * maximumGain + 1e-6) << "sample " << i;
                }
            }

            // The speech at the end is ridden normally again, not stuck at silence.
            EXPECT_GT (buffer.getMagnitude (0, length * 9 / 10, length / 10), 0.01f);
        }
    }
}

// A host may send any number through its parameter interface, NaN included. A NaN value
// is used as 0, so the block sounds exactly as with every float parameter at 0.
TEST (BlockProcessing, NanParameterValuesFromAHostActAsZero)
{
    auto input = speechBuffer<float> (4, 48000.0, 0.5);
    // The side-chain is raised so that, with NaN read as 0, the side-chain parameter at 0 has
    // something to leave out.
    raiseSideChain (input, 2, 4.0f);

    Rig atZero;
    // The reference output has every float parameter at 0.
    set (atZero, 0.0f, 0.0f, 0.0f, 0.0f);
    auto expected = input;
    atZero.process (expected, 512);

    Rig withNan;
    // Non-zero starting values, so that NaN has to override them to match.
    set (withNan, 0.5f, 0.0f, 0.5f, 0.5f);

    // Covers every parameter except Enable, which stays on so that the block is processed.
    for (auto* parameter : withNan.processor.getParameters())
        if (parameter != &withNan.processor.getEnableParameter())
            parameter->setValue (std::numeric_limits<float>::quiet_NaN());

    auto buffer = input;
    withNan.process (buffer, 512);

    EXPECT_TRUE (identical (buffer, expected));
}

TEST (BlockProcessing, LargerBlockThanAnnouncedIsStillProcessed)
{
    // One rig is prepared for blocks of 64 and the other for 8192. Both are then given blocks of
    // 8192, and their outputs must match bit for bit.
    Rig small (stereo, stereo, 48000.0, 64), large (stereo, stereo, 48000.0, 8192);
    auto a = speechBuffer<float> (4, 48000.0, 0.5);
    auto b = a;
    small.process (a, 8192);
    large.process (b, 8192);
    EXPECT_TRUE (identical (a, b));
}

TEST (BlockProcessing, RenderMatchesTheStoredGoldenOutput)
{
    // The rate, block size and parameters all come from GoldenRender, so the stored output and
    // this run use the same settings.
    Rig rig (stereo, stereo, GoldenRender::sampleRate, GoldenRender::blockSize);
    set (rig, GoldenRender::level, GoldenRender::sense, GoldenRender::amount, GoldenRender::sideChain);
    auto buffer = GoldenRender::input();
    rig.process (buffer, GoldenRender::blockSize);

    // When regeneration is requested, the render is stored instead of being compared, and the test
    // is skipped.
    if (GoldenRender::regenerationRequested())
    {
        GoldenRender::store (buffer);
        GTEST_SKIP() << "stored a new golden render";
    }

    GoldenRender::expectMatchesStored (buffer);
}

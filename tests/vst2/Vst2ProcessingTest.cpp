/*
 * Checks what a host hears from the built VST2 module against a KalvorenAudioProcessor driven
 * directly, using the same four-channel material and the same five parameter values.
 * runThroughHost converts the material to the sample type and hands it to processReplacing or
 * processDoubleReplacing block by block. runThroughProcessor fills a juce::AudioBuffer and runs it
 * through a ProcessorRig. The tests then compare the left and right outputs sample for sample.
 * Each test prepares its Vst2TestHost before processing: it opens the plug-in, sets precision
 * while switched off, announces the sample rate and block size, and then switches mains on.
 */
#include <gtest/gtest.h>

#include "Vst2TestHost.h"
#include "processor/KalvorenAudioProcessor.h"
#include "support/GoldenRender.h"
#include "support/ParameterValues.h"
#include "support/ProcessorRig.h"
#include "support/TestSignals.h"

#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace
{
// The host settings and the processor rig share these constants, so both paths are prepared
// identically and cut blocks at the same boundaries; exact equality of outputs depends on that.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using Settings = Vst2TestHost::Values;

/** Four input channels: speech on the main pair and a louder tone on the side-chain pair. */
struct Material
{
    explicit Material (double seconds, double sideChainAmplitude = 0.6)
        : channels { TestSignals::speechLike (sampleRate, seconds, 11),
                     TestSignals::speechLike (sampleRate, seconds, 12),
                     TestSignals::sine (sampleRate, seconds, 220.0, sideChainAmplitude),
                     TestSignals::sine (sampleRate, seconds, 330.0, sideChainAmplitude) }
    {
    }

    // All four channels share one length because each is built from the same rate and duration.
    int length() const { return (int) channels[0].size(); }

    std::array<std::vector<double>, 4> channels;
};

template <typename Sample>
using Output = std::array<std::vector<Sample>, 2>;

/** Feeds the material through processReplacing or processDoubleReplacing with separate
    input and output arrays, as most hosts do. */
template <typename Sample>
Output<Sample> runThroughHost (Vst2TestHost& host, const Material& material, int hostBlockSize = blockSize)
{
    // Input is converted from double to Sample up front, so the host path rounds exactly as
    // runThroughProcessor's setSample cast does.
    auto* effect = host.effect();
    std::array<std::vector<Sample>, 4> in;
    Output<Sample> out;

    for (int c = 0; c < 4; ++c)
        in[(size_t) c].assign (material.channels[(size_t) c].begin(), material.channels[(size_t) c].end());

    for (auto& channel : out)
        channel.assign ((size_t) material.length(), Sample (0));

    for (int start = 0; start < material.length(); start += hostBlockSize)
    {
        // The last block is shorter: 1.5 s at 48000 Hz is 72000 samples, which gives 140 full
        // blocks of 512 and a final one of 72000 - 71680 = 320.
        const int length = std::min (hostBlockSize, material.length() - start);
        // The plug-in takes four inputs (main pair, then side-chain pair) but writes only two
        // outputs, so the side-chain arrays are never overwritten.
        Sample* inputs[4] = { in[0].data() + start, in[1].data() + start, in[2].data() + start, in[3].data() + start };
        Sample* outputs[2] = { out[0].data() + start, out[1].data() + start };

        // The call must match the precision set on the plug-in; callers switch to 64-bit with
        // mains off before running the double variant.
        if constexpr (std::is_same_v<Sample, double>)
            effect->processDoubleReplacing (effect, inputs, outputs, length);
        else
            effect->processReplacing (effect, inputs, outputs, length);
    }

    return out;
}

/** The same material through a KalvorenAudioProcessor driven directly. */
template <typename Sample>
Output<Sample> runThroughProcessor (const Settings& settings, const Material& material)
{
    ProcessorRig rig (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), sampleRate, blockSize);
    // Values go in host order (Enable, Level, Sense, Amount, Side Chain), the same order
    // setParameterValues uses for indices 0 to 4.
    ParameterValues { settings[0], settings[1], settings[2], settings[3], settings[4] }.applyTo (rig.processor);

    // Four channels, so channels 2 and 3 carry the side-chain material just as inputs 2 and 3 do
    // on the host path.
    juce::AudioBuffer<Sample> buffer (4, material.length());

    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < material.length(); ++i)
            buffer.setSample (c, i, (Sample) material.channels[(size_t) c][(size_t) i]);

    // Same block size as the host, so internal state advances across identical block boundaries.
    rig.process (buffer, blockSize);

    Output<Sample> out;

    // Only channels 0 and 1 are read back, matching the host's two outputs.
    for (int c = 0; c < 2; ++c)
        out[(size_t) c].assign (buffer.getReadPointer (c), buffer.getReadPointer (c) + material.length());

    return out;
}

// The other Settings fields keep their defaults: version answer 2400 and process level 2.
Vst2TestHost::Settings hostSettings()
{
    Vst2TestHost::Settings s;
    s.sampleRate = sampleRate;
    s.blockSize = blockSize;
    return s;
}

// Compares exactly after casting each source sample to Sample, and stops at the first mismatch so
// a broken run reports one line instead of thousands.
template <typename Sample>
void expectMainPassesUnchanged (const Output<Sample>& out, const Material& material)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < material.length(); ++i)
            if (out[(size_t) c][(size_t) i] != (Sample) material.channels[(size_t) c][(size_t) i])
            {
                ADD_FAILURE() << "channel " << c << " differs at sample " << i;
                return;
            }
}

// Enable on, Level 0.75, Sense 0.2, Amount 0.8, Side Chain 0.6.
const Settings riding { 1.0f, 0.75f, 0.2f, 0.8f, 0.6f };
} // namespace

template <typename Sample>
class Vst2PrecisionProcessing : public testing::Test
{
};

using Precisions = testing::Types<float, double>;
// Every typed test runs twice, once with float buffers and once with double.
TYPED_TEST_SUITE (Vst2PrecisionProcessing, Precisions);

TYPED_TEST (Vst2PrecisionProcessing, OutputEqualsTheProcessorsOwn)
{
    using Sample = TypeParam;
    const auto precision = std::is_same_v<Sample, double> ? Vst2::kVstProcessPrecision64 : Vst2::kVstProcessPrecision32;
    // Used to check that a precision change is refused (0) while mains are on and accepted (1)
    // once they are off.
    const auto otherPrecision = std::is_same_v<Sample, double> ? Vst2::kVstProcessPrecision32 : Vst2::kVstProcessPrecision64;

    const Material material (1.5);
    Vst2TestHost host (hostSettings());
    ASSERT_NE (host.create(), nullptr);
    host.setParameterValues (riding);
    host.dispatch (Vst2::effOpen);
    // Accepted with 1 because mains are still off at this point.
    EXPECT_EQ (host.dispatch (Vst2::effSetProcessPrecision, 0, precision), 1);
    host.dispatch (Vst2::effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
    host.dispatch (Vst2::effSetBlockSize, 0, blockSize);
    host.setMains (true);

    // Precision is fixed while the plug-in is switched on.
    EXPECT_EQ (host.dispatch (Vst2::effSetProcessPrecision, 0, otherPrecision), 0);

    // Both runs must produce bit-identical vectors, not merely close ones.
    const auto viaHost = runThroughHost<Sample> (host, material);
    const auto direct = runThroughProcessor<Sample> (riding, material);

    EXPECT_EQ (viaHost[0], direct[0]);
    EXPECT_EQ (viaHost[1], direct[1]);

    host.setMains (false);
    EXPECT_EQ (host.dispatch (Vst2::effSetProcessPrecision, 0, otherPrecision), 1);
}

TEST (Vst2Processing, SideChainArrivesOnInputsTwoAndThree)
{
    // Only the side-chain amplitude differs between the two runs: 0.9 against silence.
    const Material loud (1.0, 0.9), silent (1.0, 0.0);
    // Sense and Side Chain are full and Amount is zero.
    const Settings sideChainOnly { 1.0f, 0.5f, 1.0f, 0.0f, 1.0f };

    // Each run gets a fresh host, so no state from the loud run reaches the silent one. A failed
    // start records the failure and yields empty outputs.
    const auto run = [&] (const Material& material)
    {
        Vst2TestHost host (hostSettings());

        if (host.createAndStart() == nullptr)
        {
            ADD_FAILURE() << "no plug-in";
            return Output<float> {};
        }

        host.setParameterValues (sideChainOnly);
        return runThroughHost<float> (host, material);
    };

    const auto withSideChain = run (loud);
    const auto withoutSideChain = run (silent);
    // Only the loud run is checked against the processor; the silent run serves as the baseline
    // for the peaks below.
    EXPECT_EQ (withSideChain[0], runThroughProcessor<float> (sideChainOnly, loud)[0]);

    // A side-chain louder than the -6 dB target lifts the track; a silent one does not.
    double lifted = 0.0, plain = 0.0;

    // Peak absolute value of the left output over the whole second, for each run.
    for (size_t i = 0; i < withSideChain[0].size(); ++i)
    {
        lifted = std::max (lifted, (double) std::abs (withSideChain[0][i]));
        plain = std::max (plain, (double) std::abs (withoutSideChain[0][i]));
    }

    // For example, a plain peak of 0.2 needs a lifted peak above 0.3.
    EXPECT_GT (lifted, plain * 1.5);
}

TEST (Vst2Processing, BypassAndEnableOffPassTheMainChannelsUnchanged)
{
    const Material material (0.5);
    Vst2TestHost host (hostSettings());
    ASSERT_NE (host.createAndStart(), nullptr);
    host.setParameterValues (riding);

    // effSetBypass answers 1, and parameter 0 (Enable) still reads 1 afterwards, so bypass leaves
    // Enable untouched.
    EXPECT_EQ (host.dispatch (Vst2::effSetBypass, 0, 1), 1);
    expectMainPassesUnchanged (runThroughHost<float> (host, material), material);
    EXPECT_FLOAT_EQ (host.effect()->getParameter (host.effect(), 0), 1.0f);

    EXPECT_EQ (host.dispatch (Vst2::effSetBypass, 0, 0), 1);
    const auto processed = runThroughHost<float> (host, material);
    // With bypass off and riding settings, channel 0 must differ from its input, which shows the
    // pass-through above came from bypass.
    EXPECT_NE (processed[0], std::vector<float> (material.channels[0].begin(), material.channels[0].end()));

    // Enable at 0 must also pass the main pair through unchanged.
    host.effect()->setParameter (host.effect(), 0, 0.0f);
    expectMainPassesUnchanged (runThroughHost<float> (host, material), material);

    // Precision can change only with mains off, so the double-precision pass-through is checked
    // after a full off/on cycle.
    host.setMains (false);
    host.dispatch (Vst2::effSetProcessPrecision, 0, Vst2::kVstProcessPrecision64);
    host.setMains (true);
    expectMainPassesUnchanged (runThroughHost<double> (host, material), material);
}

TEST (Vst2Processing, InPlaceBuffersGiveTheSameOutput)
{
    const Material material (0.5);
    Vst2TestHost host (hostSettings());
    ASSERT_NE (host.createAndStart(), nullptr);
    host.setParameterValues (riding);

    // These arrays are both input and output: the same pointer array is handed to processReplacing
    // twice.
    std::array<std::vector<float>, 4> buffers;

    for (int c = 0; c < 4; ++c)
        buffers[(size_t) c].assign (material.channels[(size_t) c].begin(), material.channels[(size_t) c].end());

    for (int start = 0; start < material.length(); start += blockSize)
    {
        float* channels[4] = { buffers[0].data() + start, buffers[1].data() + start, buffers[2].data() + start, buffers[3].data() + start };
        host.effect()->processReplacing (host.effect(), channels, channels, std::min (blockSize, material.length() - start));
    }

    const auto direct = runThroughProcessor<float> (riding, material);
    // In-place processing must match the separate-buffer result exactly.
    EXPECT_EQ (buffers[0], direct[0]);
    EXPECT_EQ (buffers[1], direct[1]);
}

// Kalvoren has no use for the transport, and some hosts work out the whole musical position
// for every request; the host still hears everything else (see the chunk and identity tests).
TEST (Vst2Processing, BlocksDoNotAskTheHostForTheTransport)
{
#ifdef _WIN32
    GTEST_SKIP() << "the Windows module keeps JUCE's own entry point, which JUCE exports by its name";
#endif

    const Material material (0.5);
    // Two instances in one module, each with its own callback counter, so transport queries are
    // counted per instance.
    Vst2TestHost first (hostSettings()), second (hostSettings());
    ASSERT_NE (first.createAndStart(), nullptr);
    ASSERT_NE (second.createAndStart(), nullptr);

    for (auto* host : { &first, &second })
    {
        host->setParameterValues (riding);
        const auto output = runThroughHost<float> (*host, material);
        EXPECT_EQ (output, runThroughProcessor<float> (riding, material));
        EXPECT_EQ (host->timeQueries, 0);
    }
}

TEST (Vst2Processing, OfflineHostsStillGetTheSameOutput)
{
    auto settings = hostSettings();
    // Returned to the plug-in for audioMasterGetCurrentProcessLevel.
    settings.processLevel = 4; // offline
    const Material material (0.5);
    Vst2TestHost host (settings);
    // Only the sample rate, block size and mains are sent here; this run has no effOpen.
    ASSERT_NE (host.create(), nullptr);
    host.setParameterValues (riding);
    host.dispatch (Vst2::effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
    host.dispatch (Vst2::effSetBlockSize, 0, blockSize);
    host.setMains (true);

    EXPECT_EQ (runThroughHost<float> (host, material)[0], runThroughProcessor<float> (riding, material)[0]);
}

// What a host hears from this build of the module, on whichever platform it was built for,
// against the render stored from the reference build.
TEST (Vst2Processing, RenderMatchesTheStoredGoldenOutput)
{
    // Rate and block size come from the stored render; the other fields keep their defaults.
    Vst2TestHost::Settings settings;
    settings.sampleRate = GoldenRender::sampleRate;
    settings.blockSize = GoldenRender::blockSize;
    Vst2TestHost host (settings);
    ASSERT_NE (host.createAndStart(), nullptr);
    host.setParameterValues ({ 1.0f, GoldenRender::level, GoldenRender::sense, GoldenRender::amount, GoldenRender::sideChain });

    auto buffer = GoldenRender::input();

    // Processed in place, with the final block shortened to whatever samples remain.
    for (int start = 0; start < buffer.getNumSamples(); start += GoldenRender::blockSize)
    {
        float* channels[4];

        for (int c = 0; c < 4; ++c)
            channels[c] = buffer.getWritePointer (c, start);

        host.effect()->processReplacing (host.effect(),
                                         channels,
                                         channels,
                                         std::min (GoldenRender::blockSize, buffer.getNumSamples() - start));
    }

    GoldenRender::expectMatchesStored (buffer);
}

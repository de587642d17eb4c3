/*
 * Checks that the AAX plug-in library, driven through AaxTestHost, produces the same samples as
 * KalvorenAudioProcessor run directly through a ProcessorRig in the matching channel layout. The
 * fixture cuts successive blocks from three speech-like signals at a shared position. Each block
 * goes both to a host instance and to a DirectRun, and the results are compared exactly.
 * Parameters are set on both sides with setBoth, and side-chain connect and disconnect
 * notifications on the instance are mirrored by reconfiguring the DirectRun. Further tests cover
 * bypass, block lengths that need slicing, malformed blocks, and calls made before initialisation
 * or after uninitialisation.
 */
#include <gtest/gtest.h>

#include "AaxTestHost.h"
#include "processor/KalvorenAudioProcessor.h"
#include "support/ProcessorRig.h"
#include "support/TestSignals.h"

namespace
{
using Channels = std::vector<std::vector<float>>;

// Used both to prepare the direct processor and as the rate of the fixture's test signals; host
// instances default to the same 48 kHz.
constexpr double sampleRate = 48000.0;

/** The processor run directly, in the layout the plug-in gives it: the main bus, and a mono
    side-chain while the host has one connected. */
class DirectRun
{
public:
    // Starts with no side-chain bus, matching an instance that has not been told a side-chain is
    // connected.
    explicit DirectRun (int mainChannels)
        : numMain (mainChannels)
    {
        configure (false);
    }

    // Re-prepares the rig on every call: the main bus is mono for one channel and stereo
    // otherwise, and there is a mono side-chain bus only when withSideChain is set. process reads
    // sideChain to decide whether the buffer gets an extra channel.
    void configure (bool withSideChain)
    {
        sideChain = withSideChain;
        rig.prepare (numMain == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(),
                     withSideChain ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::disabled(),
                     sampleRate,
                     1024);
    }

    // Runs one block in place: the main channels are copied into an AudioBuffer, the side-chain
    // (when configured) occupies the channel after them, and the processed main channels are
    // copied back. The length comes from the first channel, so every channel and the side-chain
    // signal must hold at least that many samples.
    void process (Channels& channels, const std::vector<float>* sideChainSignal)
    {
        const int length = (int) channels.front().size();
        juce::AudioBuffer<float> buffer (numMain + (sideChain ? 1 : 0), length);

        for (int channel = 0; channel < numMain; ++channel)
            buffer.copyFrom (channel, 0, channels[(size_t) channel].data(), length);

        if (sideChain)
        {
            // When configured with a side-chain but given no signal, the extra channel is cleared
            // so the processor hears silence there.
            if (sideChainSignal != nullptr)
                buffer.copyFrom (numMain, 0, sideChainSignal->data(), length);
            else
                buffer.clear (numMain, 0, length);
        }

        rig.process (buffer, length);

        for (int channel = 0; channel < numMain; ++channel)
            std::copy (buffer.getReadPointer (channel), buffer.getReadPointer (channel) + length, channels[(size_t) channel].begin());
    }

    ProcessorRig rig;
    // Reference into the rig's processor, used by setBoth to reach its parameters.
    KalvorenAudioProcessor& processor = rig.processor;

private:
    int numMain;
    bool sideChain = false;
};

// Converts a window of a double signal to float, scaled by gain; the modulo wraps reads past the
// end back to the start, so any position can be read. For a 1000-sample signal, offset 990 and
// length 20 read samples 990 to 999, then 0 to 9.
std::vector<float> toFloat (const std::vector<double>& signal, size_t offset, size_t length, double gain = 1.0)
{
    std::vector<float> out (length);

    for (size_t i = 0; i < length; ++i)
        out[i] = (float) (gain * signal[(offset + i) % signal.size()]);

    return out;
}

class AaxProcessing : public ::testing::Test
{
protected:
    // Left, right and side-chain are cut from three speechLike signals made with different last
    // arguments.
    std::vector<double> speechLeft = TestSignals::speechLike (sampleRate, 3.0, 11);
    std::vector<double> speechRight = TestSignals::speechLike (sampleRate, 3.0, 23);
    std::vector<double> talkOver = TestSignals::speechLike (sampleRate, 3.0, 37);
    // Shared read position for nextBlock and nextSideChain; neither advances it, so callers add
    // the block length themselves, and a caller that does not will read the same window again.
    size_t position = 0;

    Channels nextBlock (int numChannels, size_t length)
    {
        // The left channel is always present; a second is added only when two channels are asked
        // for, so any other count gives one channel.
        Channels block { toFloat (speechLeft, position, length) };

        if (numChannels == 2)
            block.push_back (toFloat (speechRight, position, length));

        return block;
    }

    // Read from the same position as the main block and scaled by 4.
    std::vector<float> nextSideChain (size_t length) { return toFloat (talkOver, position, length, 4.0); }

    /** Feeds the plug-in and the direct run the same blocks and expects identical audio. */
    void
        expectSameAudio (AaxTestHost::Instance& instance, DirectRun& direct, int numChannels, size_t length, int blocks, bool feedSideChain)
    {
        // Main and side-chain come from the same window, position advances once per block, and the
        // first mismatch ends this helper through its ASSERT.
        for (int block = 0; block < blocks; ++block)
        {
            auto viaHost = nextBlock (numChannels, length);
            // An independent copy, because both the instance and the direct run process their
            // channels in place.
            auto reference = viaHost;
            const auto side = nextSideChain (length);
            position += length;

            // The side-chain pointer is passed only when feedSideChain is set; whether it then
            // reaches the processor is decided separately on each side.
            ASSERT_EQ (instance.process (viaHost, feedSideChain ? &side : nullptr), kvAaxOk);
            direct.process (reference, feedSideChain ? &side : nullptr);
            ASSERT_EQ (viaHost, reference) << "block " << block;
        }
    }

    // Sets one parameter by id to a normalised value on the instance, and on every
    // direct-processor parameter whose paramID matches. A failed ASSERT here ends only this
    // helper, not the calling test.
    static void setBoth (AaxTestHost::Instance& instance, DirectRun& direct, const char* id, float value)
    {
        ASSERT_EQ (instance.set (id, value), kvAaxOk);

        for (auto* parameter : direct.processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter); withId != nullptr && withId->paramID == id)
                parameter->setValue (value);
    }
};
} // namespace

TEST_F (AaxProcessing, StereoAndMonoMatchTheProcessorRunDirectly)
{
    // Each channel count gets its own host and instance, so stereo and mono share no plug-in
    // state, while the fixture position carries on between them.
    for (int numChannels : { 2, 1 })
    {
        SCOPED_TRACE (numChannels);
        AaxTestHost host;
        auto& instance = host.createInstance (numChannels == 2 ? kvAaxStemStereo : kvAaxStemMono);
        DirectRun direct (numChannels);
        setBoth (instance, direct, "dbSense", 0.2f);
        setBoth (instance, direct, "dbMain", 0.75f);

        expectSameAudio (instance, direct, numChannels, 512, 40, false);
        // Over the whole run the instance reported latency exactly once, with zero samples.
        EXPECT_EQ (instance.host.latencyReports, std::vector<int32_t> { 0 });
    }
}

TEST_F (AaxProcessing, SideChainFollowsConnectAndDisconnect)
{
    AaxTestHost host;
    auto& instance = host.createInstance();
    DirectRun direct (2);
    setBoth (instance, direct, "dbSideChain", 1.0f);
    setBoth (instance, direct, "dbAmount", 0.0f);

    // Until the host connects the side-chain, what it routes there is ignored.
    expectSameAudio (instance, direct, 2, 480, 10, true);

    // Connecting on the instance is mirrored by re-preparing the direct run with a side-chain bus,
    // so from here the routed signal reaches both.
    ASSERT_EQ (instance.parameters->notify (kvAaxNotifySideChainConnected, nullptr, 0), kvAaxOk);
    direct.configure (true);
    expectSameAudio (instance, direct, 2, 480, 10, true);

    // After disconnecting, the side-chain passed with each block is again ignored on both sides.
    ASSERT_EQ (instance.parameters->notify (kvAaxNotifySideChainDisconnected, nullptr, 0), kvAaxOk);
    direct.configure (false);
    expectSameAudio (instance, direct, 2, 480, 10, true);

    // Connected with nothing routed: the side-chain is silent.
    ASSERT_EQ (instance.parameters->notify (kvAaxNotifySideChainConnected, nullptr, 0), kvAaxOk);
    direct.configure (true);
    expectSameAudio (instance, direct, 2, 480, 4, false);
}

TEST_F (AaxProcessing, TheSideChainLiftsTheTrackOnlyWhenConnected)
{
    AaxTestHost host;
    // Both references stay valid across later createInstance calls because the host keeps each
    // instance behind a unique_ptr.
    auto& connected = host.createInstance();
    auto& unconnected = host.createInstance();
    ASSERT_EQ (connected.parameters->notify (kvAaxNotifySideChainConnected, nullptr, 0), kvAaxOk);

    for (auto* instance : { &connected, &unconnected })
    {
        ASSERT_EQ (instance->set ("dbSideChain", 1.0), kvAaxOk);
        ASSERT_EQ (instance->set ("dbAmount", 0.0), kvAaxOk);
    }

    // position is never advanced in this test, so every block taken below reads this same window.
    auto viaConnected = nextBlock (2, 24000);
    auto viaUnconnected = viaConnected;
    const auto side = nextSideChain (24000);
    ASSERT_EQ (connected.process (viaConnected, &side), kvAaxOk);
    ASSERT_EQ (unconnected.process (viaUnconnected, &side), kvAaxOk);

    // The same loud side-chain reaches the processor only through the connected instance.
    EXPECT_NE (viaConnected, viaUnconnected);

    auto withoutSideChain = nextBlock (2, 24000);
    auto& plain = host.createInstance();
    ASSERT_EQ (plain.set ("dbSideChain", 1.0), kvAaxOk);
    ASSERT_EQ (plain.set ("dbAmount", 0.0), kvAaxOk);
    ASSERT_EQ (plain.process (withoutSideChain, nullptr), kvAaxOk);
    // withoutSideChain started from the same samples as viaUnconnected, so equality shows the
    // unconnected instance ignored the loud side-chain.
    EXPECT_EQ (viaUnconnected, withoutSideChain);
}

TEST_F (AaxProcessing, MasterBypassPassesTheInputThrough)
{
    for (int numChannels : { 2, 1 })
    {
        AaxTestHost host;
        auto& instance = host.createInstance (numChannels == 2 ? kvAaxStemStereo : kvAaxStemMono);
        // Bypass is checked with the side-chain connected and fed on every block and dbMain at
        // 1.0.
        ASSERT_EQ (instance.parameters->notify (kvAaxNotifySideChainConnected, nullptr, 0), kvAaxOk);
        ASSERT_EQ (instance.set ("MasterBypassID", 1.0), kvAaxOk);
        ASSERT_EQ (instance.set ("dbMain", 1.0), kvAaxOk);

        for (int block = 0; block < 8; ++block)
        {
            const auto input = nextBlock (numChannels, 700);
            auto output = input;
            const auto side = nextSideChain (700);
            position += 700;
            ASSERT_EQ (instance.process (output, &side), kvAaxOk);
            // Exact equality: bypass must pass every input sample through unchanged.
            EXPECT_EQ (output, input) << numChannels << " channels, block " << block;
        }
    }
}

// The plug-in is prepared once for the longest slice it hands the processor, so no block
// length makes it prepare again (which would clear the detector filters mid-stream).
TEST_F (AaxProcessing, BlocksOfAnyLengthRunWithoutPreparingAgainAndLongOnesAreCutIntoSlices)
{
    AaxTestHost host;
    auto& instance = host.createInstance();
    DirectRun direct (2);

    expectSameAudio (instance, direct, 2, 512, 4, false);
    expectSameAudio (instance, direct, 2, 3000, 2, false);
    // Single-sample blocks check the shortest non-empty length.
    expectSameAudio (instance, direct, 2, 1, 5, false);

    // Longer than any slice: processed slice by slice, the processor's state running on.
    const int slice = 16384;
    auto viaHost = nextBlock (2, 40000);
    const auto input = viaHost;
    position += 40000;
    ASSERT_EQ (instance.process (viaHost, nullptr), kvAaxOk);

    // The direct run carries its state from one slice to the next, so a match at every offset
    // shows the instance's output is continuous across its own slices.
    for (size_t offset = 0; offset < 40000; offset += slice)
    {
        const auto length = std::min<size_t> (slice, 40000 - offset);
        Channels reference { { input[0].begin() + (long) offset, input[0].begin() + (long) (offset + length) },
                             { input[1].begin() + (long) offset, input[1].begin() + (long) (offset + length) } };
        direct.process (reference, nullptr);

        for (size_t channel = 0; channel < 2; ++channel)
            ASSERT_TRUE (std::equal (reference[channel].begin(), reference[channel].end(), viaHost[channel].begin() + (long) offset))
                << offset;
    }
}

TEST_F (AaxProcessing, BadBlocksAreRefusedAndProcessingCarriesOn)
{
    AaxTestHost host;
    auto& instance = host.createInstance();
    // The raw parameters object, so blocks reach process exactly as built here, without the
    // helper's copying.
    auto& plugin = *instance.parameters;
    DirectRun direct (2);

    auto input = nextBlock (2, 256);
    // Outputs start zeroed so that any write by a refused or empty block would show.
    std::vector<float> out0 (256), out1 (256);
    const float* inputs[] = { input[0].data(), input[1].data() };
    float* outputs[] = { out0.data(), out1.data() };
    // A valid array whose second channel pointer is null.
    const float* nullInputs[] = { input[0].data(), nullptr };

    struct Case
    {
        const char* what;
        KvAaxAudioBlock block;
        KvAaxResult expected;
    };

    // Block fields are inputs, outputs, channel count, side-chain and sample count, in the order
    // AaxTestHost::Instance::process fills them. Channel counts other than two for this stereo
    // instance and a negative length give invalid argument; a missing array or channel gives null
    // object.
    const Case cases[] = {
        { "one channel for a stereo instance", { inputs, outputs, 1, nullptr, 256 }, kvAaxErrorInvalidArgument },
        { "three channels", { inputs, outputs, 3, nullptr, 256 }, kvAaxErrorInvalidArgument },
        { "negative length", { inputs, outputs, 2, nullptr, -1 }, kvAaxErrorInvalidArgument },
        { "no inputs", { nullptr, outputs, 2, nullptr, 256 }, kvAaxErrorNullObject },
        { "no outputs", { inputs, nullptr, 2, nullptr, 256 }, kvAaxErrorNullObject },
        { "a missing channel", { nullInputs, outputs, 2, nullptr, 256 }, kvAaxErrorNullObject },
    };

    for (const auto& c : cases)
        EXPECT_EQ (plugin.process (&c.block), c.expected) << c.what;

    // A null block pointer is refused as a null object.
    EXPECT_EQ (plugin.process (nullptr), kvAaxErrorNullObject);

    // An empty block is fine and touches nothing.
    const KvAaxAudioBlock empty { inputs, outputs, 2, nullptr, 0 };
    EXPECT_EQ (plugin.process (&empty), kvAaxOk);
    // out0 still all zero shows that neither the refused blocks nor the empty one wrote any
    // output.
    EXPECT_EQ (out0, std::vector<float> (256, 0.0f));

    // None of it disturbed the audio that follows.
    expectSameAudio (instance, direct, 2, 512, 6, false);
}

TEST_F (AaxProcessing, ProcessingOutsideInitialisationIsRefused)
{
    AaxTestHost host;
    ASSERT_EQ (host.registerPlugin(), kvAaxOk);
    // Made through the recorded factory but never initialised, so the calls below see the object
    // before initialisation.
    auto* plugin = host.effect()->createParameters();
    ASSERT_NE (plugin, nullptr);

    auto block = nextBlock (2, 128);
    const auto input = block;
    const float* inputs[] = { block[0].data(), block[1].data() };
    // The outputs alias the inputs, so a processed block is written back in place.
    float* outputs[] = { block[0].data(), block[1].data() };
    const KvAaxAudioBlock audio { inputs, outputs, 2, nullptr, 128 };

    EXPECT_EQ (plugin->process (&audio), kvAaxErrorNotInitialised);
    EXPECT_EQ (plugin->uninitialise(), kvAaxErrorNotInitialised);
    EXPECT_EQ (plugin->initialise (nullptr), kvAaxErrorNullObject);

    RecordingInstanceHost badRate;
    badRate.rate = 0.0;
    // A zero sample rate is refused as an invalid argument.
    EXPECT_EQ (plugin->initialise (&badRate), kvAaxErrorInvalidArgument);

    RecordingInstanceHost wide;
    // Six-in six-out stems and mono-in stereo-out are both refused as unimplemented.
    wide.inputStem = wide.outputStem = KALVOREN_AAX_STEM_FORMAT (6, 6);
    EXPECT_EQ (plugin->initialise (&wide), kvAaxErrorUnimplemented);

    RecordingInstanceHost monoToStereo;
    monoToStereo.inputStem = kvAaxStemMono;
    EXPECT_EQ (plugin->initialise (&monoToStereo), kvAaxErrorUnimplemented);
    // A refused initialise leaves the object uninitialised, so processing is still refused.
    EXPECT_EQ (plugin->process (&audio), kvAaxErrorNotInitialised);

    RecordingInstanceHost good;
    ASSERT_EQ (plugin->initialise (&good), kvAaxOk);
    // Once initialised, a second initialise on the same object is refused with the not-initialised
    // code.
    EXPECT_EQ (plugin->initialise (&good), kvAaxErrorNotInitialised);
    EXPECT_EQ (plugin->process (&audio), kvAaxOk);
    ASSERT_EQ (plugin->uninitialise(), kvAaxOk);

    // block is restored to the input so that any write by the refused process call would show as a
    // difference.
    block = input;
    EXPECT_EQ (plugin->process (&audio), kvAaxErrorNotInitialised);
    EXPECT_EQ (block, input);
    plugin->release();
}

#include <gtest/gtest.h>

#include "ClapTestHost.h"
#include "processor/KalvorenAudioProcessor.h"
#include "support/GoldenRender.h"
#include "support/ProcessorRig.h"
#include "support/SpeechBuffer.h"

#include <map>

namespace
{
constexpr double sampleRate = 48000.0;

/** Speech on the main channels and louder, different speech on the two side-chain channels after them. */
template <typename Sample>
juce::AudioBuffer<Sample> material (int mainChannels, int length)
{
    const auto speech = speechBuffer (mainChannels + 2, sampleRate, (double) length / sampleRate + 0.01, 29);
    juce::AudioBuffer<Sample> audio (mainChannels + 2, length);

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < length; ++i)
            audio.setSample (channel, i, (Sample) (speech.getSample (channel, i) * (channel >= mainChannels ? 2.0f : 1.0f)));

    return audio;
}

void setDirect (KalvorenAudioProcessor& processor, int index, float value) { processor.getParameters()[index]->setValue (value); }
} // namespace

// What a CLAP host hears from this build of the module, on whichever platform it was built
// for, against the render stored from the reference build. The settings arrive as the
// host's parameter events at the first block's first sample.
TEST (ClapProcessing, RenderMatchesTheStoredGoldenOutput)
{
    ClapTestHost host;
    ASSERT_TRUE (host.isRunning());
    ASSERT_TRUE (host.activate (GoldenRender::sampleRate, GoldenRender::blockSize));

    const std::vector<ClapTestHost::Change> settings { { 0, 0, 1.0 },
                                                       { 0, 1, GoldenRender::level },
                                                       { 0, 2, GoldenRender::sense },
                                                       { 0, 3, GoldenRender::amount },
                                                       { 0, 4, GoldenRender::sideChain } };
    auto buffer = GoldenRender::input();

    for (int start = 0; start < buffer.getNumSamples(); start += GoldenRender::blockSize)
    {
        const auto length = std::min (GoldenRender::blockSize, buffer.getNumSamples() - start);
        ASSERT_EQ (host.process (buffer, 2, 2, start, length, start == 0 ? settings : std::vector<ClapTestHost::Change> {}),
                   kvClapProcessContinue);
    }

    GoldenRender::expectMatchesStored (buffer);

    // The same code with the same settings and blocks: not a bit may differ, whichever
    // platform and compiler built the module.
    const auto differing = GoldenRender::samplesDifferingFromStored (buffer);
    RecordProperty ("samplesDifferingFromStoredRender", differing);
    EXPECT_EQ (differing, 0) << "of " << 2 * buffer.getNumSamples();
}

// Each event takes effect at its own sample: the block is processed up to it with the old
// value and on from it with the new one, exactly as the processor run in those pieces.
TEST (ClapProcessing, ParameterEventsTakeEffectAtTheirSampleOffsets)
{
    const struct
    {
        const char* what;
        std::vector<ClapTestHost::Change> changes;
    } cases[] = {
        { "one change at an odd offset", { { 137, 1, 1.0 } } },
        { "two parameters at the same offset", { { 301, 2, 0.5 }, { 301, 3, 0.25 } } },
        { "several through the block", { { 1, 1, 0.9 }, { 77, 2, 0.4 }, { 78, 1, 0.1 }, { 511, 4, 1.0 } } },
        { "the switch off mid-block", { { 255, 0, 0.0 } } },
        { "at the first sample", { { 0, 1, 0.0 } } },
    };

    constexpr int blockSize = 512;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ClapTestHost host;
        ASSERT_TRUE (host.isRunning());
        ASSERT_TRUE (host.activate (sampleRate, blockSize));
        ProcessorRig direct (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), sampleRate, blockSize);

        auto viaHost = material<float> (2, blockSize * 6);
        auto reference = viaHost;
        juce::MidiBuffer midi;

        // A settled run first, then the block with the events, then one more.
        for (int block = 0; block < 6; ++block)
        {
            const auto start = block * blockSize;
            const auto changes = block == 4 ? c.changes : std::vector<ClapTestHost::Change> {};
            ASSERT_EQ (host.process (viaHost, 2, 2, start, blockSize, changes), kvClapProcessContinue);

            int position = start;

            for (size_t i = 0; i <= changes.size(); ++i)
            {
                const int end = i < changes.size() ? start + (int) changes[i].time : start + blockSize;

                if (end > position)
                {
                    juce::AudioBuffer<float> piece (reference.getArrayOfWritePointers(), 4, position, end - position);
                    direct.processor.processBlock (piece, midi);
                    position = end;
                }

                if (i < changes.size())
                    setDirect (direct.processor, (int) changes[i].parameterIndex, (float) changes[i].value);
            }
        }

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < viaHost.getNumSamples(); ++i)
                ASSERT_EQ (viaHost.getSample (channel, i), reference.getSample (channel, i)) << "channel " << channel << ", sample " << i;

        // Each parameter holds the last value sent for it.
        std::map<uint32_t, double> last;

        for (const auto& change : c.changes)
            last[change.parameterIndex] = change.value;

        for (const auto& [index, value] : last)
            EXPECT_NEAR (host.value (index), value, 1.0e-6) << "parameter " << index;
    }
}

// A host that offers 64-bit buffers gets the processor's double path; the mono
// configuration runs the processor in its mono layout. Both match the processor run directly.
TEST (ClapProcessing, MonoAndSixtyFourBitMatchTheProcessorRunDirectly)
{
    for (const int mainChannels : { 2, 1 })
    {
        for (const bool doubles : { false, true })
        {
            SCOPED_TRACE (juce::String (mainChannels) + " channels, " + (doubles ? "64" : "32") + "-bit");
            ClapTestHost host;
            ASSERT_TRUE (host.isRunning());
            const auto* configs = host.extension<KvClapPluginAudioPortsConfig> (KV_CLAP_EXT_AUDIO_PORTS_CONFIG);
            ASSERT_TRUE (configs->select (&host.instance(), mainChannels == 2 ? 0 : 1));
            ASSERT_TRUE (host.activate (sampleRate, 1024));

            const auto main = juce::AudioChannelSet::canonicalChannelSet (mainChannels);
            ProcessorRig direct (main, juce::AudioChannelSet::stereo(), sampleRate, 1024);
            setDirect (direct.processor, 1, 0.8f);
            setDirect (direct.processor, 4, 0.7f);
            const std::vector<ClapTestHost::Change> settings { { 0, 1, 0.8 }, { 0, 4, 0.7 } };

            auto run = [&] (auto& viaHost)
            {
                auto reference = viaHost;

                for (int start = 0; start < viaHost.getNumSamples(); start += 1000)
                {
                    const auto length = std::min (1000, viaHost.getNumSamples() - start);
                    ASSERT_EQ (host.process (viaHost,
                                             mainChannels,
                                             2,
                                             start,
                                             length,
                                             start == 0 ? settings : std::vector<ClapTestHost::Change> {}),
                               kvClapProcessContinue);
                }

                direct.process (reference, 1000);

                for (int channel = 0; channel < mainChannels; ++channel)
                    for (int i = 0; i < viaHost.getNumSamples(); ++i)
                        ASSERT_EQ (viaHost.getSample (channel, i), reference.getSample (channel, i))
                            << "channel " << channel << ", sample " << i;
            };

            if (doubles)
            {
                auto audio = material<double> (mainChannels, 24000);
                run (audio);
            }
            else
            {
                auto audio = material<float> (mainChannels, 24000);
                run (audio);
            }
        }
    }
}

TEST (ClapProcessing, WithoutASideChainTheSideChainIsSilent)
{
    ClapTestHost withSilence, without;

    for (auto* host : { &withSilence, &without })
    {
        host->flush ({ { 0, 4, 1.0 } });
        ASSERT_TRUE (host->activate (sampleRate, 512));
    }

    auto silentSideChain = material<float> (2, 4096);
    silentSideChain.clear (2, 0, 4096);
    silentSideChain.clear (3, 0, 4096);
    auto noSideChain = silentSideChain;

    for (int start = 0; start < 4096; start += 512)
    {
        ASSERT_EQ (withSilence.process (silentSideChain, 2, 2, start, 512), kvClapProcessContinue);
        ASSERT_EQ (without.process (noSideChain, 2, 0, start, 512), kvClapProcessContinue);
    }

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (juce::MemoryBlock (silentSideChain.getReadPointer (channel), 4096 * sizeof (float)),
                   juce::MemoryBlock (noSideChain.getReadPointer (channel), 4096 * sizeof (float)));
}

TEST (ClapProcessing, BadBlocksAndCallsOutOfTurnAreRefused)
{
    ClapTestHost host;
    ASSERT_TRUE (host.isRunning());
    auto audio = material<float> (2, 2048);
    const auto untouched = audio;

    // Not active yet.
    EXPECT_EQ (host.process (audio, 2, 2, 0, 512), kvClapProcessError);

    ASSERT_TRUE (host.activate (sampleRate, 512));
    // Longer than the host said blocks would be; one channel for a stereo port.
    EXPECT_EQ (host.process (audio, 2, 2, 0, 513), kvClapProcessError);
    EXPECT_EQ (host.process (audio, 1, 2, 0, 512), kvClapProcessError);

    // process belongs to the audio thread, which the host's thread check names.
    KvClapProcess empty {};
    EXPECT_EQ (host.instance().process (&host.instance(), &empty), kvClapProcessError);
    EXPECT_EQ (host.instance().process (&host.instance(), nullptr), kvClapProcessError);

    for (int channel = 0; channel < 4; ++channel)
        EXPECT_EQ (juce::MemoryBlock (audio.getReadPointer (channel), 2048 * sizeof (float)),
                   juce::MemoryBlock (untouched.getReadPointer (channel), 2048 * sizeof (float)));

    // Activation needs a usable rate and block size, and comes once.
    host.deactivate();
    const auto& plugin = host.instance();
    EXPECT_FALSE (plugin.activate (&plugin, 0.0, 1, 512));
    EXPECT_FALSE (plugin.activate (&plugin, std::nan (""), 1, 512));
    EXPECT_FALSE (plugin.activate (&plugin, sampleRate, 1, 0));
    EXPECT_FALSE (plugin.activate (&plugin, sampleRate, 600, 512));
    ASSERT_TRUE (plugin.activate (&plugin, sampleRate, 1, 512));
    EXPECT_FALSE (plugin.activate (&plugin, sampleRate, 1, 512));
    EXPECT_EQ (host.process (audio, 2, 2, 0, 512), kvClapProcessContinue);
}

// Every activation carries the sample rate and block sizes, so a second activation at
// another rate prepares the processor for it, as a host that prepares the processor directly.
TEST (ClapProcessing, EachActivationPreparesForItsRateAndBlockSize)
{
    ClapTestHost host;
    ASSERT_TRUE (host.activate (44100.0, 256));
    ProcessorRig direct (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), 44100.0, 256);

    auto viaHost = material<float> (2, 4096);
    auto reference = viaHost;

    for (int start = 0; start < 4096; start += 256)
        ASSERT_EQ (host.process (viaHost, 2, 2, start, 256), kvClapProcessContinue);

    direct.process (reference, 256);

    host.deactivate();
    ASSERT_TRUE (host.activate (96000.0, 2048));
    direct.prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), 96000.0, 2048);

    auto secondViaHost = material<float> (2, 8192);
    auto secondReference = secondViaHost;

    for (int start = 0; start < 8192; start += 2048)
        ASSERT_EQ (host.process (secondViaHost, 2, 2, start, 2048), kvClapProcessContinue);

    direct.process (secondReference, 2048);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 8192; ++i)
            ASSERT_EQ (secondViaHost.getSample (channel, i), secondReference.getSample (channel, i))
                << "channel " << channel << ", sample " << i;
}

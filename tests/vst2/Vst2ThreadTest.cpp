#include <gtest/gtest.h>

#include "Vst2TestHost.h"
#include "support/TestSignals.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
constexpr int blockSize = 256;

/** Runs the audio thread the way a host does, in either precision, until told to stop. A host
    may leave the second output unconnected (null); the framework then works in buffers of its own. */
template <typename Sample>
void audioThread (Vst2::AEffect* e,
                  bool secondOutputConnected,
                  std::atomic<bool>& stop,
                  std::atomic<int>& blocks,
                  std::atomic<bool>& finite)
{
    const auto speech = TestSignals::speechLike (48000.0, 1.0, 5);
    std::vector<Sample> in (blockSize), side (blockSize, Sample (0.3)), left (blockSize), right (blockSize);
    size_t position = 0;

    while (! stop.load() || blocks.load() < 8)
    {
        for (auto& s : in)
            s = (Sample) speech[position++ % speech.size()];

        Sample* inputs[4] = { in.data(), in.data(), side.data(), side.data() };
        Sample* outputs[2] = { left.data(), secondOutputConnected ? right.data() : nullptr };

        if constexpr (std::is_same_v<Sample, double>)
            e->processDoubleReplacing (e, inputs, outputs, blockSize);
        else
            e->processReplacing (e, inputs, outputs, blockSize);

        for (int i = 0; i < blockSize; ++i)
            if (! std::isfinite (left[(size_t) i]) || ! std::isfinite (right[(size_t) i]))
                finite = false;

        ++blocks;
    }
}

/** Opens an instance in the given precision at 48 kHz and switches it on; null if it refuses. */
Vst2::AEffect* start (Vst2TestHost& host, bool doublePrecision)
{
    if (host.create() == nullptr)
        return nullptr;

    host.dispatch (Vst2::effOpen);

    if (doublePrecision && host.dispatch (Vst2::effSetProcessPrecision, 0, Vst2::kVstProcessPrecision64) != 1)
        return nullptr;

    host.dispatch (Vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    host.dispatch (Vst2::effSetBlockSize, 0, blockSize);
    host.setMains (true);
    return host.effect();
}

template <typename Sample>
void hammer (bool doublePrecision)
{
    Vst2TestHost host;
    auto* e = start (host, doublePrecision);
    ASSERT_NE (e, nullptr);

    std::atomic<bool> stop { false }, finite { true };
    std::atomic<int> blocks { 0 };
    std::thread audio (audioThread<Sample>, e, true, std::ref (stop), std::ref (blocks), std::ref (finite));

    // An automation thread writing parameters while the audio runs.
    std::thread automation (
        [e]
        {
            juce::Random random (7);

            for (int i = 0; i < 3000; ++i)
                e->setParameter (e, 1 + random.nextInt (4), random.nextFloat());
        });

    // The user-interface thread saving and restoring chunks and reading value texts.
    std::vector<char> last;

    for (int i = 0; i < 150; ++i)
    {
        last = host.chunk (i % 2);
        ASSERT_FALSE (last.empty());
        host.dispatch (Vst2::effSetChunk, 0, (Vst2::VstIntPtr) last.size(), last.data());

        char text[64];
        host.dispatch (Vst2::effGetParamDisplay, i % 5, 0, text);
        e->setParameter (e, 0, i % 10 == 9 ? 0.0f : 1.0f);
    }

    automation.join();
    stop = true;
    audio.join();

    EXPECT_TRUE (finite.load());

    // Once the writers are done the state is coherent again: it survives a round trip.
    auto settled = host.chunk();
    ASSERT_FALSE (settled.empty());
    const auto values = host.parameterValues();

    Vst2TestHost other;
    ASSERT_NE (other.create(), nullptr);
    other.dispatch (Vst2::effSetChunk, 0, (Vst2::VstIntPtr) settled.size(), settled.data());
    EXPECT_EQ (other.parameterValues(), values);
}

/** Announces rates or block sizes, alternating between two, while the audio thread runs. */
template <typename Sample>
void announceWhileProcessing (bool doublePrecision, bool rates)
{
    Vst2TestHost host;
    auto* e = start (host, doublePrecision);
    ASSERT_NE (e, nullptr);
    host.setParameterValues ({ 1.0f, 0.75f, 0.3f, 0.8f, 0.6f });

    std::atomic<bool> stop { false }, finite { true };
    std::atomic<int> blocks { 0 };
    std::thread audio (audioThread<Sample>, e, false, std::ref (stop), std::ref (blocks), std::ref (finite));

    // Block sizes on both sides of the audio thread's, so its blocks also arrive longer than
    // announced. Each announcement waits for another block, so that the two threads meet
    // however the machine schedules them.
    for (int i = 0; i < 600; ++i)
    {
        const auto blocksBefore = blocks.load();

        while (blocks.load() == blocksBefore)
            std::this_thread::yield();

        if (rates)
            host.dispatch (Vst2::effSetSampleRate, 0, 0, nullptr, i % 2 == 0 ? 96000.0f : 44100.0f);
        else
            host.dispatch (Vst2::effSetBlockSize, 0, i % 2 == 0 ? blockSize / 4 : blockSize * 16);
    }

    stop = true;
    audio.join();
    EXPECT_TRUE (finite.load());

    // The instance is left in working order: speech comes through.
    const auto speech = TestSignals::speechLike (48000.0, 0.1, 9);
    std::vector<Sample> in (speech.begin(), speech.end()), side (in.size()), left (in.size()), right (in.size());
    Sample* inputs[4] = { in.data(), in.data(), side.data(), side.data() };
    Sample* outputs[2] = { left.data(), right.data() };
    const auto frames = (Vst2::VstInt32) in.size();

    if constexpr (std::is_same_v<Sample, double>)
        e->processDoubleReplacing (e, inputs, outputs, frames);
    else
        e->processReplacing (e, inputs, outputs, frames);

    EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (Sample x) { return std::isfinite (x); }));
    EXPECT_TRUE (std::any_of (left.begin(), left.end(), [] (Sample x) { return x != Sample (0); }));
}
} // namespace

TEST (Vst2Threads, ParametersAndChunksWhileSinglePrecisionAudioRuns) { hammer<float> (false); }

TEST (Vst2Threads, ParametersAndChunksWhileDoublePrecisionAudioRuns) { hammer<double> (true); }

// A host may announce a rate or block size from its main thread while its audio thread is
// inside a block. The plug-in is prepared again around that block, never under it, and the
// audio thread never waits for the preparation.
TEST (Vst2Threads, RatesAnnouncedWhileSinglePrecisionAudioRuns) { announceWhileProcessing<float> (false, true); }

TEST (Vst2Threads, BlockSizesAnnouncedWhileSinglePrecisionAudioRuns) { announceWhileProcessing<float> (false, false); }

TEST (Vst2Threads, RatesAnnouncedWhileDoublePrecisionAudioRuns) { announceWhileProcessing<double> (true, true); }

TEST (Vst2Threads, BlockSizesAnnouncedWhileDoublePrecisionAudioRuns) { announceWhileProcessing<double> (true, false); }

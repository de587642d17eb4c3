#include <gtest/gtest.h>

#include "Vst2TestHost.h"
#include "support/TestSignals.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
constexpr int blockSize = 256;

/** Runs the audio thread the way a host does, in either precision, until told to stop. */
template <typename Sample>
void audioThread (Vst2::AEffect* e, std::atomic<bool>& stop, std::atomic<int>& blocks, std::atomic<bool>& finite)
{
    const auto speech = TestSignals::speechLike (48000.0, 1.0, 5);
    std::vector<Sample> in (blockSize), side (blockSize, Sample (0.3)), left (blockSize), right (blockSize);
    size_t position = 0;

    while (! stop.load() || blocks.load() < 8)
    {
        for (auto& s : in)
            s = (Sample) speech[position++ % speech.size()];

        Sample* inputs[4] = { in.data(), in.data(), side.data(), side.data() };
        Sample* outputs[2] = { left.data(), right.data() };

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

template <typename Sample>
void hammer (bool doublePrecision)
{
    Vst2TestHost host;
    ASSERT_NE (host.create(), nullptr);
    auto* e = host.effect();
    host.dispatch (Vst2::effOpen);

    if (doublePrecision)
    {
        ASSERT_EQ (host.dispatch (Vst2::effSetProcessPrecision, 0, Vst2::kVstProcessPrecision64), 1);
    }

    host.dispatch (Vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    host.dispatch (Vst2::effSetBlockSize, 0, blockSize);
    host.setMains (true);

    std::atomic<bool> stop { false }, finite { true };
    std::atomic<int> blocks { 0 };
    std::thread audio (audioThread<Sample>, e, std::ref (stop), std::ref (blocks), std::ref (finite));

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
} // namespace

TEST (Vst2Threads, ParametersAndChunksWhileSinglePrecisionAudioRuns) { hammer<float> (false); }

TEST (Vst2Threads, ParametersAndChunksWhileDoublePrecisionAudioRuns) { hammer<double> (true); }

// processBlock cost per frame: stereo main plus stereo side-chain, 512-frame blocks at 48 kHz.
#include <benchmark/benchmark.h>

#include "processor/KalvorenAudioProcessor.h"
#include "support/TestSignals.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

template <typename Sample>
void runProcessor (benchmark::State& state, float amount, float sideChain, bool silence)
{
    KalvorenAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    processor.getAmountParameter().setValueNotifyingHost (amount);
    processor.getSideChainParameter().setValueNotifyingHost (sideChain);

    const int length = (int) sampleRate * 10;
    juce::AudioBuffer<Sample> material (4, length);

    for (int channel = 0; channel < 4; ++channel)
    {
        const auto signal = TestSignals::speechLike (sampleRate, 10.0, (std::uint32_t) channel + 1);

        for (int i = 0; i < length; ++i)
            material.setSample (channel, i, (Sample) signal[(std::size_t) i]);
    }

    juce::AudioBuffer<Sample> block (4, blockSize);
    juce::MidiBuffer midi;

    if (silence)
    {
        for (int start = 0; start + blockSize <= length; start += blockSize)
        {
            for (int channel = 0; channel < 4; ++channel)
                block.copyFrom (channel, 0, material, channel, start, blockSize);

            block.applyGain ((Sample) 4);
            processor.processBlock (block, midi);
        }

        material.clear();

        for (int i = 0; i < 60 * (int) sampleRate / blockSize; ++i)
        {
            block.clear();
            processor.processBlock (block, midi);
        }
    }

    int start = 0;

    for (auto _ : state)
    {
        state.PauseTiming();

        for (int channel = 0; channel < 4; ++channel)
            block.copyFrom (channel, 0, material, channel, start, blockSize);

        state.ResumeTiming();
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));

        start += blockSize;

        if (start + blockSize > length)
            start = 0;
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["xRealTime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate, benchmark::Counter::kIsRate);
}
void floatBlocks (benchmark::State& state, float amount, float sideChain, bool silence) { runProcessor<float> (state, amount, sideChain, silence); }
void doubleBlocks (benchmark::State& state, float amount, float sideChain, bool silence) { runProcessor<double> (state, amount, sideChain, silence); }
} // namespace

BENCHMARK_CAPTURE (floatBlocks, defaults, 1.0f, 0.0f, false);
BENCHMARK_CAPTURE (floatBlocks, amount50_sidechain50, 0.5f, 0.5f, false);
BENCHMARK_CAPTURE (doubleBlocks, defaults, 1.0f, 0.0f, false);
BENCHMARK_CAPTURE (doubleBlocks, amount50_sidechain50, 0.5f, 0.5f, false);
BENCHMARK_CAPTURE (floatBlocks, defaults_after_silence, 1.0f, 0.0f, true);
BENCHMARK_CAPTURE (floatBlocks, amount50_sidechain50_after_silence, 0.5f, 0.5f, true);

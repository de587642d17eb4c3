// Cost of the level rider's kernel per sample frame, at 48 kHz on speech-like material.
#include <benchmark/benchmark.h>

#include "engine/TrimEngine.h"
#include "support/TestSignals.h"

namespace
{
constexpr double sampleRate = 48000.0;

const std::vector<double>& speech (std::uint32_t seed)
{
    static const std::vector<double> signals[] = { TestSignals::speechLike (sampleRate, 10.0, 1), TestSignals::speechLike (sampleRate, 10.0, 2), TestSignals::speechLike (sampleRate, 10.0, 3) };
    return signals[seed % 3];
}

void runEngine (benchmark::State& state, bool mono, double amount, double sideChain, bool silence)
{
    TrimEngine engine;
    engine.prepare (sampleRate);
    const auto& left = speech (0);
    const auto& right = speech (1);
    const auto& side = speech (2);
    const std::vector<double> zeros (left.size(), 0.0);

    if (silence)
    {
        // A loud passage, then a minute of digital silence: the followers have decayed all
        // the way before the timing starts.
        double outL, outR;

        for (std::size_t i = 0; i < left.size(); ++i)
            engine.processSample (left[i] * 4.0, right[i] * 4.0, side[i] * 4.0, side[i] * 4.0, outL, outR, 0.5, 0.0, amount, sideChain, mono);

        for (int i = 0; i < 60 * 48000; ++i)
            engine.processSample (0.0, 0.0, 0.0, 0.0, outL, outR, 0.5, 0.0, amount, sideChain, mono);
    }

    const auto& inL = silence ? zeros : left;
    const auto& inR = silence ? zeros : right;
    const auto& sideIn = silence ? zeros : side;
    std::size_t position = 0;

    for (auto _ : state)
    {
        double outL, outR;
        engine.processSample (inL[position], mono ? inL[position] : inR[position], sideIn[position], sideIn[position], outL, outR, 0.5, 0.0, amount, sideChain, mono);
        benchmark::DoNotOptimize (outL);
        benchmark::DoNotOptimize (outR);

        if (++position == inL.size())
            position = 0;
    }

    state.SetItemsProcessed (state.iterations());
    state.counters["xRealTime"] = benchmark::Counter ((double) state.iterations() / sampleRate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_CAPTURE (runEngine, stereo_defaults, false, 1.0, 0.0, false);
BENCHMARK_CAPTURE (runEngine, stereo_amount50_sidechain50, false, 0.5, 0.5, false);
BENCHMARK_CAPTURE (runEngine, mono_defaults, true, 1.0, 0.0, false);
BENCHMARK_CAPTURE (runEngine, stereo_defaults_after_silence, false, 1.0, 0.0, true);
BENCHMARK_CAPTURE (runEngine, stereo_amount50_sidechain50_after_silence, false, 0.5, 0.5, true);

// The engine's block path alone, as the processor drives it, on double-precision blocks.
#include <benchmark/benchmark.h>

#include "BenchmarkMaterial.h"

namespace
{
using namespace BenchmarkMaterial;

void runEngine (benchmark::State& state, const Case& c, TrimEngine::InstructionSet set)
{
    TrimEngine engine;
    {
        const ScopedInstructionSet scope (set);
        // The kernel is picked during prepare, so prepare must run inside the scope; processing
        // afterwards keeps that choice.
        engine.prepare (sampleRate, tableScales());
    }

    // The same parameter values are returned for whatever frame index the callback is asked about,
    // so the per-frame parameter cost stays constant.
    const TrimEngine::Parameters parameters { 0.5, 0.0, c.amount, c.sideChain };
    const int mainChannels = c.mono ? 1 : 2;
    const auto process = [&] (juce::AudioBuffer<double>& block)
    {
        // Mono passes null for the second main channel; the side-chain pair follows the main
        // channels.
        const TrimEngine::Channels<double> channels { block.getWritePointer (0),
                                                      c.mono ? nullptr : block.getWritePointer (1),
                                                      block.getReadPointer (mainChannels),
                                                      block.getReadPointer (mainChannels + 1) };
        benchmark::DoNotOptimize (engine.processBlock (channels, block.getNumSamples(), [&] (int) { return parameters; }));
    };

    Material<double> material (c);

    material.run (state, process);
}

const bool registered = []
{
    // One benchmark for each case and each instruction set this build and processor can run.
    for (const auto& c : allCases())
        for (const auto& [set, setName] : instructionSets())
            benchmark::RegisterBenchmark (("engine/" + c.name + "/" + setName).c_str(),
                                          [c, set = set] (benchmark::State& s) { runEngine (s, c, set); });

    return true;
}();
} // namespace

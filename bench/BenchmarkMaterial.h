#pragma once

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/TrimEngine.h"
#include "support/TableScales.h"
#include "support/TestSignals.h"

#include <map>
#include <string>
#include <vector>

/** The cases every block benchmark runs and the material it runs them on: speech-like main
    channels and a speech-like side-chain, 48 kHz, 512-frame blocks.
*/
namespace BenchmarkMaterial
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Lengths of the material and of the silence before the after-silence cases; the smoke run
// of the test suite shortens them.
inline double seconds = 10.0;
inline double silenceSeconds = 60.0;

struct Case
{
    std::string name;
    bool mono = false;
    float amount = 1.0f, sideChain = 0.0f;
    double sideChainGain = 1.0;
    bool afterSilence = false;
};

inline std::vector<Case> allCases()
{
    return {
        { "stereo/defaults", false, 1.0f, 0.0f, 1.0, false },
        { "stereo/amount50_sidechain50", false, 0.5f, 0.5f, 1.0, false },
        { "stereo/amount25_sidechain75_loud_sidechain", false, 0.25f, 0.75f, 8.0, false },
        { "mono/defaults", true, 1.0f, 0.0f, 1.0, false },
        { "mono/amount50_sidechain50", true, 0.5f, 0.5f, 1.0, false },
        { "stereo/defaults_after_silence", false, 1.0f, 0.0f, 1.0, true },
        { "stereo/amount50_sidechain50_after_silence", false, 0.5f, 0.5f, 1.0, true },
    };
}

/** The instruction sets of the engine's kernel that this build has and this processor runs,
    with their names.
*/
inline std::vector<std::pair<TrimEngine::InstructionSet, std::string>> instructionSets()
{
    const std::pair<TrimEngine::InstructionSet, std::string> named[] { { TrimEngine::InstructionSet::scalar, "scalar" },
                                                                       { TrimEngine::InstructionSet::sse2, "sse2" },
                                                                       { TrimEngine::InstructionSet::avx2, "avx2" } };
    std::vector<std::pair<TrimEngine::InstructionSet, std::string>> sets;

    for (const auto& set : named)
        if (TrimEngine::isAvailable (set.first))
            sets.push_back (set);

    return sets;
}

/** Engines prepared while this exists use the given instruction set. */
struct ScopedInstructionSet
{
    explicit ScopedInstructionSet (TrimEngine::InstructionSet set) { TrimEngine::useInstructionSet (set); }
    ~ScopedInstructionSet() { TrimEngine::useInstructionSet (TrimEngine::fastestInstructionSet()); }
};

/** Speech-like material, made once per length and seed for the whole run. */
inline const std::vector<double>& speech (std::uint32_t seed)
{
    static std::map<std::pair<double, std::uint32_t>, std::vector<double>> made;
    auto& signal = made[{ seconds, seed }];

    if (signal.empty())
        signal = TestSignals::speechLike (sampleRate, seconds, seed);

    return signal;
}

/** Main channels (one or two) followed by a stereo side-chain. Blocks are processed in
    place, one after the other; when the material runs out it is restored, untimed. An
    after-silence case first runs through silence, untimed.
*/
template <typename Sample>
class Material
{
public:
    explicit Material (const Case& c)
        : pristine ((c.mono ? 1 : 2) + 2, (int) (sampleRate * seconds))
        , afterSilence (c.afterSilence)
    {
        const int length = pristine.getNumSamples();

        for (int channel = 0; channel < pristine.getNumChannels(); ++channel)
        {
            const bool sideChain = channel >= pristine.getNumChannels() - 2;
            const auto& signal = speech ((std::uint32_t) channel + 1);

            for (int i = 0; i < length; ++i)
                pristine.setSample (channel, i, (Sample) (signal[(std::size_t) i] * (sideChain ? c.sideChainGain : 1.0)));
        }

        working.makeCopyOf (pristine);
    }

    int numChannels() const { return pristine.getNumChannels(); }

    template <typename Process>
    void run (benchmark::State& state, Process&& process)
    {
        if (afterSilence)
            runSilence (process);

        int start = 0;

        for (auto _ : state)
        {
            juce::AudioBuffer<Sample> block (working.getArrayOfWritePointers(), numChannels(), start, blockSize);
            process (block);
            benchmark::DoNotOptimize (block.getReadPointer (0));
            start += blockSize;

            if (start + blockSize > working.getNumSamples())
            {
                state.PauseTiming();
                working.makeCopyOf (pristine);
                start = 0;
                state.ResumeTiming();
            }
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
        state.counters["x_real_time"] =
            benchmark::Counter ((double) state.iterations() * blockSize / sampleRate, benchmark::Counter::kIsRate);
    }

private:
    /** A loud passage and then (outside the smoke run) a minute of digital silence, so every follower has decayed
        all the way; the material becomes silence for the timed part.
    */
    template <typename Process>
    void runSilence (Process&& process)
    {
        juce::AudioBuffer<Sample> block (numChannels(), blockSize);

        for (int start = 0; start + blockSize <= pristine.getNumSamples(); start += blockSize)
        {
            for (int channel = 0; channel < numChannels(); ++channel)
                block.copyFrom (channel, 0, pristine, channel, start, blockSize);

            block.applyGain ((Sample) 4);
            process (block);
        }

        for (int i = 0; i < (int) (silenceSeconds * sampleRate) / blockSize; ++i)
        {
            block.clear();
            process (block);
        }

        pristine.clear();
        working.clear();
    }

    juce::AudioBuffer<Sample> pristine, working;
    const bool afterSilence;
};
} // namespace BenchmarkMaterial

// processBlock cost per frame at 48 kHz in 512-frame blocks, through the processor, with the
// literal formulas run the same way in the same run as the yardstick.
#include <benchmark/benchmark.h>

#include "BenchmarkMaterial.h"
#include "processor/KalvorenAudioProcessor.h"
#include "support/ReferenceTrimEngine.h"

#include <string>

namespace
{
using namespace BenchmarkMaterial;

/** The processor with the channel layout and settings of one case. */
std::unique_ptr<KalvorenAudioProcessor> makeProcessor (const Case& c)
{
    auto processor = std::make_unique<KalvorenAudioProcessor>();
    // Only bus 0 in each direction takes the case's layout; the layout's other buses stay as the
    // processor reports them.
    auto layout = processor->getBusesLayout();
    layout.getChannelSet (true, 0) = layout.getChannelSet (false, 0) =
        c.mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    processor->setBusesLayout (layout);
    // prepareToPlay does not set what getSampleRate and getBlockSize return, so this call comes
    // first, as a host would make it.
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    // Values are normalised 0..1, which the cases' amount and side-chain fractions already are;
    // they are set after prepareToPlay, on a prepared processor.
    processor->getAmountParameter().setValueNotifyingHost (c.amount);
    processor->getSideChainParameter().setValueNotifyingHost (c.sideChain);
    return processor;
}

template <typename Sample>
void runProcessor (benchmark::State& state, const Case& c, TrimEngine::InstructionSet set)
{
    // The instruction set holds only while the processor is built and prepared in this lambda; the
    // scope then restores the fastest set, so a later case never inherits this one.
    auto processor = [&]
    {
        const ScopedInstructionSet scope (set);
        return makeProcessor (c);
    }();
    Material<Sample> material (c);
    juce::MidiBuffer midi;

    // Each block is a view into the material's working buffer, so processing overwrites it in
    // place; the MIDI buffer stays empty.
    material.run (state, [&] (juce::AudioBuffer<Sample>& block) { processor->processBlock (block, midi); });
}

/** The block path written the way the formulas read: a double copy of the block, the
    literal engine once per frame with the 1e-8 replacement and parameters read for every
    frame, the copy back, and the meters from the peaks of the double results.
*/
template <typename Sample>
void runLiteralFormulas (benchmark::State& state, const Case& c)
{
    // This processor is never run: it supplies the parameter values read per frame and the meter
    // mapping, so both paths see the same settings.
    auto processor = makeProcessor (c);
    ReferenceTrimEngine engine;
    engine.prepare (sampleRate);
    Material<Sample> material (c);
    // Sized for all channels, side-chain included, and allocated before timing starts, so the
    // timed loop copies without allocating.
    juce::AudioBuffer<double> copy (material.numChannels(), blockSize);
    int meters[2] = {};

    // Magnitudes below 1e-8 become zero: 5e-9 gives 0.0, while -2e-8 passes through unchanged.
    const auto clean = [] (double x) { return std::abs (x) < 1e-8 ? 0.0 : x; };
    const auto process = [&] (juce::AudioBuffer<Sample>& block)
    {
        const int mainChannels = c.mono ? 1 : 2;
        const int n = block.getNumSamples();

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            for (int i = 0; i < n; ++i)
                copy.setSample (channel, i, (double) block.getSample (channel, i));

        double* left = copy.getWritePointer (0);
        // In mono mainChannels - 1 is 0, so left and right point at the same channel and the
        // engine is told by c.mono.
        double* right = copy.getWritePointer (mainChannels - 1);
        // Side-chain channels follow the main ones: indices 1 and 2 in mono, 2 and 3 in stereo.
        const double* sideLeft = copy.getReadPointer (mainChannels);
        const double* sideRight = copy.getReadPointer (mainChannels + 1);

        // Results go straight back into the copy's main channels; the four parameter getters are
        // called for every frame on purpose.
        for (int i = 0; i < n; ++i)
            engine.processSample (clean (left[i]),
                                  clean (right[i]),
                                  clean (sideLeft[i]),
                                  clean (sideRight[i]),
                                  left[i],
                                  right[i],
                                  processor->getLevelParameter().get(),
                                  processor->getSenseParameter().get(),
                                  processor->getAmountParameter().get(),
                                  processor->getSideChainParameter().get(),
                                  c.mono);

        meters[0] = KalvorenAudioProcessor::meterSegments (copy.getMagnitude (0, 0, n));
        // A mono case leaves the second meter at zero.
        meters[1] = c.mono ? 0 : KalvorenAudioProcessor::meterSegments (copy.getMagnitude (1, 0, n));

        // Side-chain channels are written back too, unchanged.
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            for (int i = 0; i < n; ++i)
                block.setSample (channel, i, (Sample) copy.getSample (channel, i));

        benchmark::DoNotOptimize (meters);
    };

    material.run (state, process);
}

// Registration runs during static initialisation: per case, one processor benchmark per available
// instruction set and sample type, and one literal benchmark per sample type, since the reference
// engine has no kernel choice. The case is copied into each lambda so it outlives the loop; set =
// set is needed because a structured binding cannot be captured directly.
const bool registered = []
{
    for (const auto& c : allCases())
    {
        for (const auto& [set, setName] : instructionSets())
        {
            benchmark::RegisterBenchmark (("processor/float/" + c.name + "/" + setName).c_str(),
                                          [c, set = set] (benchmark::State& s) { runProcessor<float> (s, c, set); });
            benchmark::RegisterBenchmark (("processor/double/" + c.name + "/" + setName).c_str(),
                                          [c, set = set] (benchmark::State& s) { runProcessor<double> (s, c, set); });
        }

        benchmark::RegisterBenchmark (("literal/float/" + c.name).c_str(), [c] (benchmark::State& s) { runLiteralFormulas<float> (s, c); });
        benchmark::RegisterBenchmark (("literal/double/" + c.name).c_str(),
                                      [c] (benchmark::State& s) { runLiteralFormulas<double> (s, c); });
    }

    return true;
}();
} // namespace

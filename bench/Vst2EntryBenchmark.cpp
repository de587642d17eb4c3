// The built VST2 module, loaded with the system loader and driven through its entry point
// and processReplacing as a host does: separate input and output arrays, 512-frame blocks.
#include <benchmark/benchmark.h>

#include "BenchmarkMaterial.h"

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace Vst2

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace
{
using namespace BenchmarkMaterial;

// Reports a host version of 2400 and answers every other request with 0.
Vst2::VstIntPtr VSTCALLBACK hostCallback (Vst2::AEffect*, Vst2::VstInt32 opcode, Vst2::VstInt32, Vst2::VstIntPtr, void*, float)
{
    return opcode == Vst2::audioMasterVersion ? 2400 : 0;
}

Vst2::AEffect* createEffect()
{
    using Entry = Vst2::AEffect* (*) (Vst2::audioMasterCallback);
    // The module is opened and its entry point looked up once, on the first call; if either fails,
    // every later call returns null. Each successful call makes a new instance.
    static juce::DynamicLibrary module;
    static const auto entry = module.open (KALVOREN_VST2_MODULE) ? reinterpret_cast<Entry> (module.getFunction ("VSTPluginMain")) : nullptr;
    return entry != nullptr ? entry (&hostCallback) : nullptr;
}

void runVst2 (benchmark::State& state, const Case& c, int othersOpen)
{
    // Instances opened first, as on the other tracks of a large session: the entry point looks
    // the measured one up among them.
    std::vector<Vst2::AEffect*> others;
    // The guard closes the other instances on every way out, the skip below included.
    const juce::ScopeGuard closeOthers { [&others]
                                         {
                                             for (auto* other : others)
                                                 other->dispatcher (other, Vst2::effClose, 0, 0, nullptr, 0.0f);
                                         } };

    // Instances that fail to open are dropped, so fewer than othersOpen may end up open.
    for (int i = 0; i < othersOpen; ++i)
        if (auto* other = createEffect())
            others.push_back (other);

    auto* effect = createEffect();

    if (effect == nullptr)
    {
        state.SkipWithError ("cannot load " KALVOREN_VST2_MODULE);
        return;
    }

    const auto dispatch = [effect] (Vst2::VstInt32 opcode, Vst2::VstIntPtr value = 0, float opt = 0.0f)
    { return effect->dispatcher (effect, opcode, 0, value, nullptr, opt); };

    // Open, sample rate, block size, then switch on before parameters are set and audio flows;
    // teardown switches off before closing.
    dispatch (Vst2::effOpen);
    dispatch (Vst2::effSetSampleRate, 0, (float) sampleRate);
    dispatch (Vst2::effSetBlockSize, blockSize);
    dispatch (Vst2::effMainsChanged, 1);
    // Parameter indices 3 and 4 take the case's amount and side-chain values as normalised floats.
    effect->setParameter (effect, 3, c.amount);
    effect->setParameter (effect, 4, c.sideChain);

    // Only stereo cases reach this, so the material has four channels: two main, then two
    // side-chain.
    Material<float> material (c);
    juce::AudioBuffer<float> output (2, blockSize);

    material.run (state,
                  [&] (juce::AudioBuffer<float>& block)
                  {
                      // Inputs point into the material and outputs into a separate buffer, so
                      // processing leaves the material itself unchanged.
                      float* inputs[4] = { block.getWritePointer (0),
                                           block.getWritePointer (1),
                                           block.getWritePointer (2),
                                           block.getWritePointer (3) };
                      float* outputs[2] = { output.getWritePointer (0), output.getWritePointer (1) };
                      effect->processReplacing (effect, inputs, outputs, blockSize);
                      benchmark::DoNotOptimize (output.getReadPointer (0));
                  });

    dispatch (Vst2::effMainsChanged, 0);
    dispatch (Vst2::effClose);
}

const bool registered = []
{
    // Only stereo cases without the silence lead-in get a plain VST2 benchmark.
    for (const auto& c : allCases())
        if (! c.mono && ! c.afterSilence)
            benchmark::RegisterBenchmark (("vst2/float/" + c.name).c_str(), [c] (benchmark::State& s) { runVst2 (s, c, 0); });

    // The first case is the stereo default, measured again with 255 other instances open.
    const auto defaults = allCases().front();
    benchmark::RegisterBenchmark (("vst2/float/" + defaults.name + "/255_others_open").c_str(),
                                  [defaults] (benchmark::State& s) { runVst2 (s, defaults, 255); });

    return true;
}();
} // namespace

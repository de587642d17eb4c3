// The entry points VST2 hosts call. They stand between the host and JUCE's wrapper in two
// places:
// - JUCE's wrapper asks the host for the transport position before every block; Kalvoren
//   never reads it, and some hosts work out the whole musical position for each request
//   (Ardour spends microseconds of every block on it). So the wrapper gets a host callback
//   of ours that answers that request with "no position" and passes everything else on to
//   the host that created the instance, and to no other.
// - JUCE's wrapper only stores a sample rate or block size announced while the plug-in is
//   switched on, and keeps processing at the old one. Audacity announces the track's rate
//   that way, so the dispatcher applies such an announcement at once, as switching off,
//   announcing and switching on again would. The same goes for hosts that never switch the
//   plug-in on, which JUCE's wrapper switches on by itself at the first block: the process
//   functions note that an instance has processed. Switching off and on frees and allocates
//   the buffers a block in progress uses, so it waits for that block to end, and a block
//   that begins meanwhile is silent instead of waiting in turn (see WrapperPreparation).
// - JUCE's wrapper takes any block size and allocates by it when a host hands it shared or
//   missing output buffers, then copies whole blocks into what it allocated. Sizes it could
//   not allocate are refused, and a block longer than the wrapper's size reaches it in parts.
// - JUCE's wrapper counts its users in a plain int as it creates and destroys instances, and
//   shuts the framework down when the count reaches zero; hosts that create and close
//   instances on several threads at once lose counts that way and crash. Creation and
//   destruction of the wrappers take turns.
#include "Vst2Instances.h"
#include "processor/BlockLimits.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

// JUCE's own entry point, renamed by the build.
extern "C" Vst2::AEffect* kalvorenJuceVstEntry (Vst2::audioMasterCallback);

namespace
{
Vst2Instances instances;

// The size the wrapper starts with, until a host announces one.
constexpr Vst2::VstIntPtr initialBlockSize = 1024;

// Room for the channel pointers of a block processed in parts (Kalvoren has four inputs
// and two outputs).
constexpr int largestChannelCount = 8;

// The dispatcher and process functions JUCE's wrapper puts in every AEffect.
std::atomic<Vst2::AEffectDispatcherProc> juceDispatcher { nullptr };
std::atomic<Vst2::AEffectProcessProc> juceProcess { nullptr };
std::atomic<Vst2::AEffectProcessDoubleProc> juceProcessDouble { nullptr };

// The host of an instance that is not listed yet or no more: the one this thread is creating
// or closing. The wrapper asks for the host's version before the AEffect exists.
thread_local Vst2::audioMasterCallback hostOfUnlistedInstance = nullptr;

// Recursive, so that a host which closes another instance from inside a callback during a
// creation does not wait for itself.
std::recursive_mutex& wrapperLifecycle()
{
    static std::recursive_mutex mutex;
    return mutex;
}

Vst2::VstIntPtr VSTCALLBACK
    answerForHost (Vst2::AEffect* effect, Vst2::VstInt32 opcode, Vst2::VstInt32 index, Vst2::VstIntPtr value, void* ptr, float opt)
{
    if (opcode == Vst2::audioMasterGetTime)
        return 0;

    auto* instance = instances.find (effect);
    const auto host = instance != nullptr ? instance->host.load (std::memory_order_acquire) : hostOfUnlistedInstance;
    return host != nullptr ? host (effect, opcode, index, value, ptr, opt) : 0;
}

Vst2::VstIntPtr passOn (Vst2::AEffect* effect,
                        Vst2::VstInt32 opcode,
                        Vst2::VstInt32 index = 0,
                        Vst2::VstIntPtr value = 0,
                        void* ptr = nullptr,
                        float opt = 0.0f)
{
    return juceDispatcher.load() (effect, opcode, index, value, ptr, opt);
}

void noteProcessing (Vst2Instance& instance) noexcept
{
    if (! instance.processedSinceSwitchOff.load (std::memory_order_relaxed))
        instance.processedSinceSwitchOff.store (true, std::memory_order_relaxed);
}

/**
    Keeps the audio thread out of an instance's wrapper while the dispatcher switches it off
    and on again: waits for the block in progress, if any, to end, and from then on the
    process functions output silence instead of entering. The audio thread never waits.
*/
class WrapperPreparation
{
public:
    explicit WrapperPreparation (Vst2Instance& i)
        : instance (i)
    {
        instance.access.fetch_or (Vst2Instance::preparing, std::memory_order_acq_rel);

        while ((instance.access.load (std::memory_order_acquire) & Vst2Instance::processingBlock) != 0)
            std::this_thread::yield();
    }

    ~WrapperPreparation() { instance.access.fetch_and (~Vst2Instance::preparing, std::memory_order_release); }

    WrapperPreparation (const WrapperPreparation&) = delete;
    WrapperPreparation& operator= (const WrapperPreparation&) = delete;

private:
    Vst2Instance& instance;
};

template <typename Sample>
void silence (const Vst2::AEffect& effect, Sample** outputs, Vst2::VstInt32 frames) noexcept
{
    if (outputs == nullptr)
        return;

    for (int channel = 0; channel < effect.numOutputs; ++channel)
        if (outputs[channel] != nullptr)
            std::fill_n (outputs[channel], frames, Sample (0));
}

/** Hands the wrapper the block in parts of at most partSize frames, the size it holds. */
template <typename Sample, typename Process>
void processInParts (Vst2::AEffect* effect,
                     Sample** inputs,
                     Sample** outputs,
                     Vst2::VstInt32 frames,
                     Vst2::VstInt32 partSize,
                     Process process)
{
    const auto inputCount = effect->numInputs, outputCount = effect->numOutputs;

    if (frames <= partSize || inputs == nullptr || outputs == nullptr || inputCount > largestChannelCount
        || outputCount > largestChannelCount)
    {
        process (effect, inputs, outputs, frames);
        return;
    }

    std::array<Sample*, largestChannelCount> partInputs {}, partOutputs {};

    for (std::int64_t start = 0; start < frames; start += partSize)
    {
        // A missing buffer stays missing, as the wrapper expects to find it.
        for (int channel = 0; channel < inputCount; ++channel)
            partInputs[(size_t) channel] = inputs[channel] != nullptr ? inputs[channel] + start : nullptr;

        for (int channel = 0; channel < outputCount; ++channel)
            partOutputs[(size_t) channel] = outputs[channel] != nullptr ? outputs[channel] + start : nullptr;

        process (effect, partInputs.data(), partOutputs.data(), (Vst2::VstInt32) std::min<std::int64_t> (partSize, frames - start));
    }
}

template <typename Sample, typename Process>
void processBlock (Vst2::AEffect* effect, Sample** inputs, Sample** outputs, Vst2::VstInt32 frames, Process process)
{
    // No frames, nothing to do; a negative count is no block at all.
    if (frames <= 0)
        return;

    auto* instance = instances.find (effect);

    if (instance == nullptr)
    {
        process (effect, inputs, outputs, frames);
        return;
    }

    if ((instance->access.fetch_or (Vst2Instance::processingBlock, std::memory_order_acquire) & Vst2Instance::preparing) != 0)
    {
        instance->access.fetch_and (~Vst2Instance::processingBlock, std::memory_order_release);
        silence (*effect, outputs, frames);
        return;
    }

    noteProcessing (*instance);
    processInParts (effect, inputs, outputs, frames, instance->wrapperBlockSize.load (std::memory_order_relaxed), process);
    instance->access.fetch_and (~Vst2Instance::processingBlock, std::memory_order_release);
}

void VSTCALLBACK processFromHost (Vst2::AEffect* effect, float** inputs, float** outputs, Vst2::VstInt32 frames)
{
    processBlock (effect, inputs, outputs, frames, juceProcess.load (std::memory_order_relaxed));
}

void VSTCALLBACK processDoubleFromHost (Vst2::AEffect* effect, double** inputs, double** outputs, Vst2::VstInt32 frames)
{
    processBlock (effect, inputs, outputs, frames, juceProcessDouble.load (std::memory_order_relaxed));
}

bool isSwitchedOn (const Vst2Instance& instance) noexcept
{
    return instance.resumed || instance.processedSinceSwitchOff.load (std::memory_order_relaxed);
}

template <typename Value>
Vst2::VstIntPtr announce (Vst2::AEffect* effect,
                          bool resumed,
                          std::optional<Value>& announced,
                          Value announcement,
                          Vst2::VstInt32 opcode,
                          Vst2::VstIntPtr value,
                          float opt)
{
    const auto reprepare = resumed && announced != announcement;
    announced = announcement;

    if (! reprepare)
        return passOn (effect, opcode, 0, value, nullptr, opt);

    passOn (effect, Vst2::effMainsChanged, 0, 0);
    const auto answer = passOn (effect, opcode, 0, value, nullptr, opt);
    passOn (effect, Vst2::effMainsChanged, 0, 1);
    return answer;
}

Vst2::VstIntPtr close (Vst2::AEffect* effect, Vst2::VstInt32 index, Vst2::VstIntPtr value, void* ptr, float opt)
{
    const std::scoped_lock lifecycle (wrapperLifecycle());
    auto* instance = instances.find (effect);

    if (instance == nullptr)
        return passOn (effect, Vst2::effClose, index, value, ptr, opt);

    // The slot is freed before the wrapper is destroyed: an instance created on another
    // thread right after may take this address, and must never be taken for this one.
    const auto previous = std::exchange (hostOfUnlistedInstance, instance->host.load());
    instances.remove (*instance);
    const auto answer = passOn (effect, Vst2::effClose, index, value, ptr, opt);
    hostOfUnlistedInstance = previous;
    return answer;
}

Vst2::VstIntPtr VSTCALLBACK
    dispatchFromHost (Vst2::AEffect* effect, Vst2::VstInt32 opcode, Vst2::VstInt32 index, Vst2::VstIntPtr value, void* ptr, float opt)
{
    switch (opcode)
    {
        case Vst2::effMainsChanged:
            if (auto* instance = instances.find (effect))
            {
                instance->resumed = value != 0;
                instance->processedSinceSwitchOff.store (false, std::memory_order_relaxed);
            }
            break;

        case Vst2::effSetSampleRate:
            if (auto* instance = instances.find (effect))
            {
                const WrapperPreparation preparation (*instance);
                return announce (effect, isSwitchedOn (*instance), instance->sampleRate, opt, opcode, value, opt);
            }
            break;

        case Vst2::effSetBlockSize:
            if (auto* instance = instances.find (effect))
            {
                // The previous size stays.
                if (value < 1 || value > BlockLimits::largestBlockSize)
                    return 0;

                const WrapperPreparation preparation (*instance);
                const auto answer = announce (effect, isSwitchedOn (*instance), instance->blockSize, value, opcode, value, opt);
                instance->wrapperBlockSize.store ((std::int32_t) value, std::memory_order_relaxed);
                return answer;
            }
            break;

        case Vst2::effClose:
            return close (effect, index, value, ptr, opt);

        default:
            break;
    }

    return passOn (effect, opcode, index, value, ptr, opt);
}

Vst2::AEffect* create (Vst2::audioMasterCallback host)
{
    if (host == nullptr)
        return nullptr;

    const std::scoped_lock lifecycle (wrapperLifecycle());
    const auto previous = std::exchange (hostOfUnlistedInstance, host);
    auto* effect = kalvorenJuceVstEntry (&answerForHost);

    if (effect != nullptr)
    {
        juceDispatcher = effect->dispatcher;
        juceProcess = effect->processReplacing;
        juceProcessDouble = effect->processDoubleReplacing;

        if (auto* instance = instances.add (effect, host))
        {
            // Told the size it starts with, so that the process functions know it too.
            passOn (effect, Vst2::effSetBlockSize, 0, initialBlockSize);
            instance->wrapperBlockSize.store ((std::int32_t) initialBlockSize, std::memory_order_relaxed);
            effect->dispatcher = &dispatchFromHost;
            effect->processReplacing = &processFromHost;

            if (effect->processDoubleReplacing != nullptr)
                effect->processDoubleReplacing = &processDoubleFromHost;
        }
        else
        {
            effect->dispatcher (effect, Vst2::effClose, 0, 0, nullptr, 0.0f);
            effect = nullptr;
        }
    }

    hostOfUnlistedInstance = previous;
    return effect;
}
} // namespace

#ifdef _WIN32
    #define KALVOREN_VST2_ENTRY extern "C" __declspec(dllexport)
#else
    #define KALVOREN_VST2_ENTRY extern "C" __attribute__ ((visibility ("default")))
#endif

KALVOREN_VST2_ENTRY Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback host);

KALVOREN_VST2_ENTRY Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback host) { return create (host); }

#ifndef _WIN32
// The name hosts from before VST 2.4 look for on Linux. C++ reserves the name main, hence
// the assembler label.
KALVOREN_VST2_ENTRY Vst2::AEffect* legacyVstEntry (Vst2::audioMasterCallback host) asm("main");

KALVOREN_VST2_ENTRY Vst2::AEffect* legacyVstEntry (Vst2::audioMasterCallback host) { return create (host); }
#endif

#pragma once

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace Vst2

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

/** One plug-in instance as the entry point knows it. */
struct Vst2Instance
{
    std::atomic<Vst2::AEffect*> effect { nullptr };
    std::atomic<Vst2::audioMasterCallback> host { nullptr };

    // What the host has announced. Only the dispatcher reads and writes these, and a host
    // does not call one instance's dispatcher from two threads at once.
    bool resumed = false;
    std::optional<float> sampleRate;
    std::optional<Vst2::VstIntPtr> blockSize;

    // Set by the audio thread: JUCE's wrapper switches itself on at the first block of a host
    // that never switches it on, and such an instance counts as switched on as well.
    std::atomic<bool> processedSinceSwitchOff { false };

    // Whether a block is being processed (processingBlock) and whether the dispatcher is
    // preparing the wrapper again (preparing). The audio thread only ever tries to enter;
    // the dispatcher waits for the block in progress to end.
    static constexpr std::uint32_t processingBlock = 1, preparing = 2;
    std::atomic<std::uint32_t> access { 0 };

    // The block size the wrapper holds; longer blocks reach it in parts of this size.
    std::atomic<std::int32_t> wrapperBlockSize { 0 };

    std::atomic<bool> taken { false };
};

/**
    Every open instance with the host callback that created it. Lookups take no lock and
    never allocate, since the wrapper calls its host from the audio thread too. Slots come in
    blocks that are added as instances need them and kept until the module unloads; a slot
    is free again once its instance has closed, so an instance created later at the same
    address never inherits another's host.
*/
class Vst2Instances
{
public:
    Vst2Instances() = default;
    ~Vst2Instances();

    Vst2Instances (const Vst2Instances&) = delete;
    Vst2Instances& operator= (const Vst2Instances&) = delete;

    /** Lists an instance; nullptr only if memory for another block of slots ran out. */
    Vst2Instance* add (Vst2::AEffect*, Vst2::audioMasterCallback host);

    /** The listed instance at that address, or nullptr. */
    Vst2Instance* find (const Vst2::AEffect*) noexcept;

    /** Frees the instance's slot; callbacks for it find no host from here on. */
    void remove (Vst2Instance&) noexcept;

    /** How many instances are listed. */
    int size() const noexcept;

private:
    struct Block
    {
        std::array<Vst2Instance, 64> slots;
        std::atomic<Block*> next { nullptr };
    };

    Block first;
};

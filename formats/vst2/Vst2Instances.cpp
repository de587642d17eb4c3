/*
 * Keeps a lock-free registry of plug-in instances in a chain of 64-slot blocks. add claims the
 * first free slot by compare-exchange on taken, and appends a block when every slot is taken. find
 * and size scan all slots by effect pointer, and remove clears a slot for reuse. Blocks are only
 * appended and are freed in the destructor, so a pointer from add stays valid until then.
 */
#include "Vst2Instances.h"

#include <new>
#include <utility>

Vst2Instances::~Vst2Instances()
{
    // Only the appended blocks are deleted here, since first is a member and not heap-allocated.
    for (auto* block = first.next.load(); block != nullptr;)
        delete std::exchange (block, block->next.load());
}

Vst2Instance* Vst2Instances::add (Vst2::AEffect* effect, Vst2::audioMasterCallback host)
{
    for (auto* block = &first;;)
    {
        for (auto& slot : block->slots)
        {
            bool expected = false;

            // Only one thread can swap taken from false to true. Acquire pairs with remove's
            // release, so a reused slot starts from cleared fields.
            if (slot.taken.compare_exchange_strong (expected, true, std::memory_order_acquire))
            {
                slot.resumed = false;
                slot.processedSinceSwitchOff.store (false, std::memory_order_relaxed);
                slot.access.store (0, std::memory_order_relaxed);
                slot.wrapperBlockSize.store (0, std::memory_order_relaxed);
                slot.sampleRate.reset();
                slot.blockSize.reset();
                slot.host.store (host, std::memory_order_relaxed);
                // effect is stored last, with release, because find matches on effect. A slot is
                // visible only once its fields are reset and its host is set.
                slot.effect.store (effect, std::memory_order_release);
                return &slot;
            }
        }

        auto* next = block->next.load (std::memory_order_acquire);

        if (next == nullptr)
        {
            // With nothrow, running out of memory returns nullptr to the caller instead of
            // throwing.
            auto* added = new (std::nothrow) Block;

            if (added == nullptr)
                return nullptr;

            // Another thread may have added a block meanwhile: then use that one.
            if (block->next.compare_exchange_strong (next, added, std::memory_order_acq_rel))
                next = added;
            else
                delete added;
        }

        // The scan goes on into the next block, whether this thread appended it or another one
        // did.
        block = next;
    }
}

Vst2Instance* Vst2Instances::find (const Vst2::AEffect* effect) noexcept
{
    if (effect == nullptr)
        return nullptr;

    // The first slot with that address wins, and a removed instance is not found because remove
    // cleared its effect.
    for (auto* block = &first; block != nullptr; block = block->next.load (std::memory_order_acquire))
        for (auto& slot : block->slots)
            if (slot.effect.load (std::memory_order_acquire) == effect)
                return &slot;

    return nullptr;
}

void Vst2Instances::remove (Vst2Instance& instance) noexcept
{
    // effect is cleared before taken is released, so a slot is never findable while another add is
    // refilling it.
    instance.effect.store (nullptr, std::memory_order_release);
    instance.host.store (nullptr, std::memory_order_release);
    instance.taken.store (false, std::memory_order_release);
}

int Vst2Instances::size() const noexcept
{
    int count = 0;

    for (auto* block = &first; block != nullptr; block = block->next.load (std::memory_order_acquire))
        for (auto& slot : block->slots)
            if (slot.effect.load (std::memory_order_acquire) != nullptr)
                ++count;

    return count;
}

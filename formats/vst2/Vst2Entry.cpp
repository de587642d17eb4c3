// The entry point VST2 hosts call. JUCE's wrapper asks the host for the transport position
// before every block; Kalvoren never reads it, and some hosts work out the whole musical
// position for each request (Ardour spends microseconds of every block on it). So the
// wrapper gets a host callback of ours that answers that request with "no position" and
// passes everything else on to the host that created the instance.
namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace Vst2

#include <array>
#include <atomic>

// JUCE's own entry point, renamed by the build.
extern "C" Vst2::AEffect* kalvorenJuceVstEntry (Vst2::audioMasterCallback);

namespace
{
/** Which host callback serves which instance, without locks: the wrapper may call from the
    audio thread. Slots are never freed; an instance at the address of a closed one takes
    its slot over.
*/
class HostCallbacks
{
public:
    void add (Vst2::AEffect* effect, Vst2::audioMasterCallback host) noexcept
    {
        for (auto& slot : slots)
        {
            auto* expected = slot.effect.load();

            if (expected == effect || (expected == nullptr && slot.effect.compare_exchange_strong (expected, effect)))
            {
                slot.host = host;
                return;
            }
        }
    }

    /** The callback of the host that created effect; the newest host's for an instance not
        yet known (while it is being created) or beyond the slots.
    */
    Vst2::audioMasterCallback find (Vst2::AEffect* effect) const noexcept
    {
        if (effect != nullptr)
            for (const auto& slot : slots)
                if (slot.effect.load() == effect)
                    if (auto host = slot.host.load())
                        return host;

        return newest.load();
    }

    std::atomic<Vst2::audioMasterCallback> newest { nullptr };

private:
    struct Slot
    {
        std::atomic<Vst2::AEffect*> effect { nullptr };
        std::atomic<Vst2::audioMasterCallback> host { nullptr };
    };

    std::array<Slot, 256> slots;
};

HostCallbacks hostCallbacks;

Vst2::VstIntPtr VSTCALLBACK answerForHost (Vst2::AEffect* effect, Vst2::VstInt32 opcode, Vst2::VstInt32 index, Vst2::VstIntPtr value, void* ptr, float opt)
{
    if (opcode == Vst2::audioMasterGetTime)
        return 0;

    const auto host = hostCallbacks.find (effect);
    return host != nullptr ? host (effect, opcode, index, value, ptr, opt) : 0;
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback host);

extern "C" Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback host)
{
    if (host == nullptr)
        return nullptr;

    hostCallbacks.newest = host;
    auto* effect = kalvorenJuceVstEntry (&answerForHost);

    if (effect != nullptr)
        hostCallbacks.add (effect, host);

    return effect;
}

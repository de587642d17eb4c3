// The descriptor LV2 hosts load. It is JUCE's, except that instantiation first puts the
// host's options in the form JUCE's wrapper reads (Lv2HostOptions).
#include "Lv2HostOptions.h"

// JUCE's own descriptor function, renamed by the build.
extern "C" const LV2_Descriptor* kalvorenJuceLv2Descriptor (uint32_t index);

namespace
{
LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features)
{
    const Lv2HostOptions hostOptions { features, sampleRate };

    if (! hostOptions.sampleRate())
        return nullptr;

    const auto* juceDescriptor = kalvorenJuceLv2Descriptor (0);
    return juceDescriptor->instantiate (juceDescriptor, *hostOptions.sampleRate(), bundlePath, hostOptions.features());
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    const auto* juceDescriptor = kalvorenJuceLv2Descriptor (index);

    if (juceDescriptor == nullptr)
        return nullptr;

    static const LV2_Descriptor descriptor = [juceDescriptor]
    {
        auto copy = *juceDescriptor;
        copy.instantiate = &instantiate;
        return copy;
    }();

    return &descriptor;
}

#pragma once

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include "processor/BlockLimits.h"

#include <cstdint>
#include <optional>

/**
    What the plug-in reads from the features a host instantiates it with. None is required:
    the URID map (for saved state) and the options (block lengths, and a sample rate for a
    host that passes none at instantiation) are used where a host offers them.
*/
class Lv2HostOptions
{
public:
    Lv2HostOptions (const LV2_Feature* const* hostFeatures, double hostSampleRate);

    /** The host's URID map, or null. */
    const LV2_URID_Map* map() const noexcept { return uridMap; }

    /** The instantiation's sample rate, or the options' when that is not a usable rate; empty if neither is. */
    std::optional<double> sampleRate() const noexcept { return rate; }

    /** The longest block the host announced (or its nominal block), when it announced a usable one. */
    std::optional<uint32_t> blockLength() const noexcept { return length; }

    /** The longest block length taken from a host; beyond it a host's figure is taken as absurd. */
    static constexpr int64_t maximumBlockLength = BlockLimits::largestBlockSize;

    /** The host's option with this key as a number, whichever numeric atom it chose; empty
        when the host offers no options, no map, or no readable number for the key. */
    static std::optional<double> numericOption (const LV2_Feature* const* features, const char* key);

    /** The data of the feature with this URI, or null. */
    static const void* featureData (const LV2_Feature* const* features, const char* uri) noexcept;

private:
    const LV2_URID_Map* uridMap = nullptr;
    std::optional<double> rate;
    std::optional<uint32_t> length;
};

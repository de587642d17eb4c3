#pragma once

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>

#include <cstdint>
#include <optional>
#include <vector>

/**
    The features a host instantiates the plug-in with, with the options JUCE's wrapper reads
    put in the one form it accepts. Hosts send block lengths as atom:Int of 4 or 8 bytes
    (Audacity sends 8), atom:Long, atom:Float or atom:Double, while JUCE takes an atom:Int
    only when it is 4 bytes long and otherwise refuses to instantiate. Each block length is
    read by its type and size and handed on as a 4-byte atom:Int; one that cannot be read or
    is not a usable length is left out, so the wrapper refuses as it does when it is absent.
*/
class Lv2HostOptions
{
public:
    Lv2HostOptions (const LV2_Feature* const* hostFeatures, double hostSampleRate);

    Lv2HostOptions (const Lv2HostOptions&) = delete;
    Lv2HostOptions& operator= (const Lv2HostOptions&) = delete;

    /** The features to hand on, valid while this object lives. */
    const LV2_Feature* const* features() const noexcept { return handedOn.data(); }

    /** The instantiation's sample rate, or the options' when that is not a usable rate; empty if neither is. */
    std::optional<double> sampleRate() const noexcept { return rate; }

    /** The largest block length the plug-in accepts; beyond it a host's figure is taken as absurd. */
    static constexpr std::int64_t maximumBlockLength = 1 << 20;

private:
    std::vector<LV2_Options_Option> options;
    std::vector<std::int32_t> lengths;
    LV2_Feature optionsFeature {};
    std::vector<const LV2_Feature*> handedOn;
    std::optional<double> rate;
};

#include "Lv2HostOptions.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const void* featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;

    return nullptr;
}

template <typename Value>
Value read (const void* data)
{
    Value value;
    std::memcpy (&value, data, sizeof (value));
    return value;
}

/** An option's number, whichever numeric atom type and size the host chose. */
class NumberReader
{
public:
    explicit NumberReader (const LV2_URID_Map& map)
        : intType (map.map (map.handle, LV2_ATOM__Int))
        , longType (map.map (map.handle, LV2_ATOM__Long))
        , floatType (map.map (map.handle, LV2_ATOM__Float))
        , doubleType (map.map (map.handle, LV2_ATOM__Double))
    {
    }

    std::optional<double> operator() (const LV2_Options_Option& option) const
    {
        if (option.value == nullptr)
            return {};

        if (option.type == intType || option.type == longType)
        {
            if (option.size == sizeof (std::int32_t))
                return (double) read<std::int32_t> (option.value);

            if (option.size == sizeof (std::int64_t))
                return (double) read<std::int64_t> (option.value);
        }
        else if (option.type == floatType && option.size == sizeof (float))
        {
            return (double) read<float> (option.value);
        }
        else if (option.type == doubleType && option.size == sizeof (double))
        {
            return read<double> (option.value);
        }

        return {};
    }

    const LV2_URID intType, longType, floatType, doubleType;
};

bool isUsableRate (double rate) { return std::isfinite (rate) && rate > 0.0; }
} // namespace

Lv2HostOptions::Lv2HostOptions (const LV2_Feature* const* hostFeatures, double hostSampleRate)
{
    if (isUsableRate (hostSampleRate))
        rate = hostSampleRate;

    if (hostFeatures == nullptr)
    {
        handedOn.push_back (nullptr);
        return;
    }

    const auto* map = static_cast<const LV2_URID_Map*> (featureData (hostFeatures, LV2_URID__map));
    const auto* hostOptions = static_cast<const LV2_Options_Option*> (featureData (hostFeatures, LV2_OPTIONS__options));

    if (map != nullptr && hostOptions != nullptr)
    {
        const NumberReader number { *map };
        const LV2_URID lengthKeys[] { map->map (map->handle, LV2_BUF_SIZE__maxBlockLength),
                                      map->map (map->handle, LV2_BUF_SIZE__minBlockLength),
                                      map->map (map->handle, LV2_BUF_SIZE__nominalBlockLength) };
        const auto sampleRateKey = map->map (map->handle, LV2_PARAMETERS__sampleRate);

        std::size_t count = 0;

        while (hostOptions[count].value != nullptr)
            ++count;

        // Reserved up front: the options handed on point into it.
        lengths.reserve (count);

        for (std::size_t i = 0; i < count; ++i)
        {
            const auto& option = hostOptions[i];

            if (option.key == sampleRateKey)
            {
                if (const auto value = number (option); ! rate && value && isUsableRate (*value))
                    rate = *value;
            }

            if (std::find (std::begin (lengthKeys), std::end (lengthKeys), option.key) == std::end (lengthKeys))
            {
                options.push_back (option);
                continue;
            }

            const auto value = number (option);

            if (! value || *value != std::floor (*value) || *value < 1.0 || *value > (double) maximumBlockLength)
                continue;

            lengths.push_back ((std::int32_t) *value);
            auto normalised = option;
            normalised.size = sizeof (std::int32_t);
            normalised.type = number.intType;
            normalised.value = &lengths.back();
            options.push_back (normalised);
        }

        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
        optionsFeature = { LV2_OPTIONS__options, options.data() };
    }

    for (auto* const* feature = hostFeatures; *feature != nullptr; ++feature)
        handedOn.push_back (std::strcmp ((*feature)->URI, LV2_OPTIONS__options) == 0 && ! options.empty() ? &optionsFeature : *feature);

    handedOn.push_back (nullptr);
}

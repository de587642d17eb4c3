/*
 * Gathers what a host's instantiation features offer: the URID map, a usable sample rate and a
 * usable block length. The constructor looks each up once through featureData, which walks the
 * null-terminated feature list, and numericOption, which maps an option key and reads the matching
 * entry whatever numeric atom type it has. Rates that are not finite and positive, and block
 * lengths that are not whole or lie outside 1 to maximumBlockLength, count as absent.
 */
#include "Lv2HostOptions.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>

#include <cmath>
#include <cstring>

namespace
{
// Copies the bytes out, so a value the host stored at any alignment is read without an unaligned
// access.
template <typename Value>
Value read (const void* data)
{
    Value value;
    std::memcpy (&value, data, sizeof (value));
    return value;
}

/** An option's number, whichever numeric atom type and size the host chose (Audacity sends
    an atom:Int of 8 bytes). */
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

    // Ints and Longs are both read by their size, so an Int of 8 bytes is read as 64-bit; any
    // other type or size, or a null value, gives empty.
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

private:
    const LV2_URID intType, longType, floatType, doubleType;
};

bool isUsableRate (double rate) { return std::isfinite (rate) && rate > 0.0; }

// Whole numbers from 1 to maximumBlockLength: 512.0 passes, 512.5 and 0 fail, and NaN fails
// because it never equals its own floor.
bool isUsableLength (double length)
{
    return length == std::floor (length) && length >= 1.0 && length <= (double) Lv2HostOptions::maximumBlockLength;
}
} // namespace

// Returns the data of the first feature whose URI matches; entries with a null URI are skipped,
// and a null list gives null.
const void* Lv2HostOptions::featureData (const LV2_Feature* const* features, const char* uri) noexcept
{
    if (features == nullptr)
        return nullptr;

    for (auto* const* feature = features; *feature != nullptr; ++feature)
        if ((*feature)->URI != nullptr && std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;

    return nullptr;
}

std::optional<double> Lv2HostOptions::numericOption (const LV2_Feature* const* features, const char* key)
{
    const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));

    if (map == nullptr || map->map == nullptr || options == nullptr)
        return {};

    const NumberReader number { *map };
    const auto wanted = map->map (map->handle, key);

    // The options list ends at an entry whose key is 0 and whose value is null; the first entry
    // with the wanted key decides, even when its number is unreadable.
    for (auto* option = options; option->key != 0 || option->value != nullptr; ++option)
        if (option->key == wanted)
            return number (*option);

    return {};
}

Lv2HostOptions::Lv2HostOptions (const LV2_Feature* const* hostFeatures, double hostSampleRate)
{
    uridMap = static_cast<const LV2_URID_Map*> (featureData (hostFeatures, LV2_URID__map));

    // A map without its function is dropped, so map() never hands out one that cannot be called.
    if (uridMap != nullptr && uridMap->map == nullptr)
        uridMap = nullptr;

    // The instantiation rate wins when usable; the options' sample rate is read only otherwise,
    // and if neither is usable the rate stays empty, which makes create refuse the instance.
    if (isUsableRate (hostSampleRate))
        rate = hostSampleRate;
    else if (const auto optionRate = numericOption (hostFeatures, LV2_PARAMETERS__sampleRate); optionRate && isUsableRate (*optionRate))
        rate = *optionRate;

    // The maximum block length is tried first; the nominal one counts only when the maximum is
    // absent or unusable.
    for (const auto* key : { LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__nominalBlockLength })
    {
        if (const auto value = numericOption (hostFeatures, key); value && isUsableLength (*value))
        {
            length = (uint32_t) *value;
            break;
        }
    }
}

#pragma once

#include "engine/ParameterTable.h"

#include <array>
#include <cstdint>

/**
    The ports of one of the bundle's plug-ins, in index order: the main inputs, the side-chain
    inputs, the main outputs, a control input for each parameter (the host's order), then the
    latency and the two meter outputs. The stereo plug-in keeps the URI and audio port order
    of the earlier builds, so sessions and connections carry over; the mono one has a URI of
    its own.
*/
struct Lv2Layout
{
    const char* uri;
    const char* name;
    uint32_t mainChannels;

    static constexpr uint32_t sideChainChannels = 2;
    static constexpr uint32_t meterCount = 2;

    constexpr uint32_t audioInputs() const noexcept { return mainChannels + sideChainChannels; }
    constexpr uint32_t firstOutput() const noexcept { return audioInputs(); }
    constexpr uint32_t firstControl() const noexcept { return audioInputs() + mainChannels; }
    constexpr uint32_t latencyPort() const noexcept { return firstControl() + (uint32_t) controls.size(); }
    constexpr uint32_t firstMeter() const noexcept { return latencyPort() + 1; }
    constexpr uint32_t portCount() const noexcept { return firstMeter() + meterCount; }

    /** The parameters behind the control inputs, in port order. */
    static constexpr std::array<const ParameterInfo*, 5> controls { &ParameterTable::enable,
                                                                    &ParameterTable::level,
                                                                    &ParameterTable::sense,
                                                                    &ParameterTable::amount,
                                                                    &ParameterTable::sideChain };

    /** A control port's value in the parameter's units, from the value v the processor holds. */
    static double toPort (const ParameterInfo& info, double v) noexcept
    {
        if (&info == &ParameterTable::enable)
            return v >= 0.5 ? 1.0 : 0.0;

        return info.toUnits (v);
    }

    /** The value v for a control port's value; out-of-range values are held at the ends. */
    static double fromPort (const ParameterInfo& info, double value) noexcept
    {
        if (&info == &ParameterTable::enable)
            return value >= 0.5 ? 1.0 : 0.0;

        const auto v = info.fromUnits (value);
        return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
    }
};

namespace Lv2Identity
{
inline constexpr Lv2Layout stereo { "urn:varne-audio:kalvoren", "Kalvoren", 2 };
inline constexpr Lv2Layout mono { "urn:varne-audio:kalvoren:mono", "Kalvoren Mono", 1 };
inline constexpr std::array<const Lv2Layout*, 2> layouts { &stereo, &mono };

/** The editor, one for both plug-ins. */
inline constexpr const char* editorUri = "urn:varne-audio:kalvoren:UI";

/** The saved-state property: the processor's state block as text, the same for both plug-ins. */
inline constexpr const char* stateKey = "urn:varne-audio:kalvoren:StateString";

/** A program number that earlier builds' presets may carry instead of a state. */
inline constexpr const char* programKey = "urn:varne-audio:kalvoren:Program";
} // namespace Lv2Identity

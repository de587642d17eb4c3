#pragma once

#include <array>

/**
    What the plug-in says about one of its automatable parameters. Every parameter travels
    as a value v from 0 to 1; its units (dB, %) are a linear map of v onto a range.
*/
struct ParameterInfo
{
    /** The host-visible ID. */
    const char* id;

    /** The name a host shows. */
    const char* name;

    /** The attribute that holds the value in the saved state. */
    const char* savedAttribute;

    /** The value v of a fresh instance. */
    float defaultValue;

    /** The unit users read the value in, and the values v = 0 and v = 1 stand for. */
    const char* unit;
    double unitMinimum;
    double unitMaximum;

    constexpr double toUnits (double v) const noexcept { return unitMinimum + v * (unitMaximum - unitMinimum); }
    constexpr double fromUnits (double value) const noexcept { return (value - unitMinimum) / (unitMaximum - unitMinimum); }
};

/** The five parameters, read by the processor (which hands the engine its scales), the editor
    and the render tool. */
namespace ParameterTable
{
/** Values are snapped to this step by the host, the editor and state restore alike. */
inline constexpr float valueStep = 0.001f;

inline constexpr ParameterInfo enable { "dbEnable", "Enable", "dbEnable", 1.0f, "", 0.0, 1.0 };
inline constexpr ParameterInfo level { "dbMain", "Level", "dbMain", 0.5f, "dB", -12.0, 0.0 };
inline constexpr ParameterInfo sense { "dbSense", "Sense", "dbSense", 0.0f, "dB", -60.0, -30.0 };
inline constexpr ParameterInfo amount { "dbAmount", "Amount", "dbAmount", 1.0f, "%", 0.0, 100.0 };
inline constexpr ParameterInfo sideChain { "dbSideChain", "SideChain", "dbSideChain", 0.0f, "%", 0.0, 100.0 };

/** The float parameters, in the host's order; Enable comes before them. */
inline constexpr std::array<const ParameterInfo*, 4> floatParameters { &level, &sense, &amount, &sideChain };
} // namespace ParameterTable

#pragma once

#include <juce_core/juce_core.h>

#include "engine/ParameterTable.h"

/**
    The plug-in's parameters in the units users think in: each one maps a range of
    decibels or percent linearly onto the host's 0 to 1 value.
*/
class ParameterScale
{
public:
    ParameterScale (juce::String optionName, juce::String parameterName, juce::String unit, double minimum, double maximum);

    /** The scale of one of the plug-in's parameters, read from its parameter table. */
    ParameterScale (juce::String optionName, const ParameterInfo& parameter);

    /** The scales of Level, Sense, Amount and Side Chain. */
    static const juce::Array<ParameterScale>& all();

    /** The scale for a plug-in parameter name, or nullptr for a parameter without one. */
    static const ParameterScale* forParameter (const juce::String& parameterName);

    const juce::String& getOptionName() const noexcept { return optionName; }
    const juce::String& getParameterName() const noexcept { return parameterName; }
    const juce::String& getUnit() const noexcept { return unit; }
    double getMinimum() const noexcept { return minimum; }
    double getMaximum() const noexcept { return maximum; }

    bool contains (double value) const noexcept;
    double toNormalised (double value) const noexcept;
    double fromNormalised (double normalised) const noexcept;

    /** Reads a number with an optional unit suffix ("-3", "-3dB", "40 %"); false when malformed. */
    bool parse (const juce::String& text, double& value) const;

    /** "-3.00 dB", "40.0 %". */
    juce::String format (double value) const;

private:
    juce::String optionName, parameterName, unit;
    double minimum, maximum;
};

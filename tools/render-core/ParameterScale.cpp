/*
 * Maps each command-line option to a parameter's name, unit and range, and converts values in that
 * unit to and from 0–1. The table is built once from ParameterTable and lives for the whole
 * program.
 */
#include "ParameterScale.h"

ParameterScale::ParameterScale (juce::String optionNameToUse,
                                juce::String parameterNameToUse,
                                juce::String unitToUse,
                                double minimumToUse,
                                double maximumToUse)
    : optionName (std::move (optionNameToUse))
    , parameterName (std::move (parameterNameToUse))
    , unit (std::move (unitToUse))
    , minimum (minimumToUse)
    , maximum (maximumToUse)
{
}

ParameterScale::ParameterScale (juce::String optionNameToUse, const ParameterInfo& parameter)
    : ParameterScale (std::move (optionNameToUse), parameter.name, parameter.unit, parameter.unitMinimum, parameter.unitMaximum)
{
}

const juce::Array<ParameterScale>& ParameterScale::all()
{
    // A function-local static is built on first use, so the pointers returned by forParameter()
    // stay valid for the rest of the run.
    static const juce::Array<ParameterScale> scales {
        ParameterScale { "--level", ParameterTable::level },
        ParameterScale { "--sense", ParameterTable::sense },
        ParameterScale { "--amount", ParameterTable::amount },
        ParameterScale { "--sidechain", ParameterTable::sideChain },
    };
    return scales;
}

// Returns null when no option controls the named parameter.
const ParameterScale* ParameterScale::forParameter (const juce::String& name)
{
    for (const auto& scale : all())
        if (scale.parameterName == name)
            return &scale;

    return nullptr;
}

bool ParameterScale::contains (double value) const noexcept { return value >= minimum && value <= maximum; }

// Linear in the unit: on a range of -20 to 0, a value of -5 gives 0.75, and fromNormalised(0.75)
// gives -5 back.
double ParameterScale::toNormalised (double value) const noexcept { return (value - minimum) / (maximum - minimum); }

double ParameterScale::fromNormalised (double normalised) const noexcept { return minimum + normalised * (maximum - minimum); }

bool ParameterScale::parse (const juce::String& text, double& value) const
{
    auto number = text.trim();

    // The unit is matched without regard to case, so "-3 dB" and "-3db" both leave "-3".
    if (number.endsWithIgnoreCase (unit))
        number = number.dropLastCharacters (unit.length()).trimEnd();

    // getDoubleValue() reads "3x" as 3, so the whole text must look like a plain number.
    if (number.isEmpty() || ! number.containsOnly ("+-.0123456789eE") || ! number.containsAnyOf ("0123456789"))
        return false;

    const auto utf8 = number.toStdString();
    char* end = nullptr;
    // strtod must consume the whole text: "1-2" passes the character check above but stops at the
    // '-', so it is rejected.
    value = std::strtod (utf8.c_str(), &end);
    return end == utf8.c_str() + utf8.size() && std::isfinite (value);
}

// Decibels get two decimals and other units one: -3 formats as "-3.00 dB".
juce::String ParameterScale::format (double value) const { return juce::String (value, unit == "dB" ? 2 : 1) + " " + unit; }

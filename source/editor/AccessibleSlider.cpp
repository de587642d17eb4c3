#include "AccessibleSlider.h"

#include "engine/ParameterTable.h"

#include <cmath>
#include <cstring>

namespace
{
class UnitsValue : public juce::AccessibilityValueInterface
{
public:
    UnitsValue (juce::Slider& sliderToRead, const ParameterInfo& parameter)
        : slider (sliderToRead)
        , info (parameter)
    {
    }

    bool isReadOnly() const override { return false; }

    double getCurrentValue() const override { return info.toUnits (slider.getValue()); }

    void setValue (double units) override { setNormalised (juce::jlimit (0.0, 1.0, info.fromUnits (units))); }

    juce::String getCurrentValueAsString() const override { return AccessibleSlider::formatUnits (info, slider.getValue()); }

    void setValueAsString (const juce::String& text) override
    {
        if (const auto v = AccessibleSlider::parseUnits (info, text))
            setNormalised (*v);
    }

    AccessibleValueRange getRange() const override
    {
        // A reader's small step is the keyboard's: 1 % of the range.
        return { { info.unitMinimum, info.unitMaximum }, (info.unitMaximum - info.unitMinimum) / 100.0 };
    }

private:
    void setNormalised (double v)
    {
        const juce::Slider::ScopedDragNotification gesture (slider);
        slider.setValue (v, juce::sendNotificationSync);
    }

    juce::Slider& slider;
    const ParameterInfo& info;
};

class SliderHandler : public juce::AccessibilityHandler
{
public:
    SliderHandler (juce::Slider& slider, const ParameterInfo& info)
        : AccessibilityHandler (slider, juce::AccessibilityRole::slider, {}, { std::make_unique<UnitsValue> (slider, info) })
    {
    }

    // The base class reads the help from the tooltip, which the face does not show.
    juce::String getHelp() const override { return getComponent().getHelpText(); }
};
} // namespace

void AccessibleSlider::setParameterInfo (const ParameterInfo& parameter)
{
    info = &parameter;
    invalidateAccessibilityHandler();
}

juce::String AccessibleSlider::formatUnits (const ParameterInfo& parameter, double v)
{
    // Rounded first, so that a value just below zero reads "0.0", not "-0.0".
    const auto units = std::round (parameter.toUnits (v) * 10.0) / 10.0 + 0.0;
    const juce::String unit (parameter.unit);

    // Percentages read as whole numbers unless a tenth is set; decibels always show one decimal.
    if (unit == "%" && units == std::round (units))
        return juce::String (juce::roundToInt (units)) + " %";

    return juce::String (units, 1) + " " + unit;
}

std::optional<double> AccessibleSlider::parseUnits (const ParameterInfo& parameter, const juce::String& text)
{
    auto number = text.trim();

    if (number.endsWithIgnoreCase (parameter.unit))
        number = number.dropLastCharacters ((int) std::strlen (parameter.unit)).trim();

    if (number.isEmpty() || ! number.containsOnly ("+-.0123456789") || ! number.containsAnyOf ("0123456789"))
        return std::nullopt;

    return juce::jlimit (0.0, 1.0, parameter.fromUnits (number.getDoubleValue()));
}

std::unique_ptr<juce::AccessibilityHandler> AccessibleSlider::createAccessibilityHandler()
{
    // A slider that never got its parameter stays a bare slider to a reader.
    if (info == nullptr)
        return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::slider);

    return std::make_unique<SliderHandler> (*this, *info);
}

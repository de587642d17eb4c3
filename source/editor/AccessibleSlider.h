#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

struct ParameterInfo;

/**
    A slider holding a parameter's 0-to-1 value that screen readers read and set in the
    parameter's units, the way the face's read-outs show it ("-6.0 dB", "100 %"). Every
    change a reader makes reaches the listeners inside one drag notification, so a host
    records it as one gesture.
*/
class AccessibleSlider : public juce::Slider
{
public:
    /** Gives the slider the parameter whose units its accessible value uses. */
    void setParameterInfo (const ParameterInfo&);

    /** The value v in the parameter's units as the read-outs show it. */
    static juce::String formatUnits (const ParameterInfo&, double v);

    /** The value v that a typed text stands for, with or without its unit, held to the
        range; nothing for a text that holds no number. */
    static std::optional<double> parseUnits (const ParameterInfo&, const juce::String& text);

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    const ParameterInfo* info = nullptr;
};

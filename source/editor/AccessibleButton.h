#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** What a screen reader finds on one of the face's buttons: a button, or a toggle button that
    reads "On" or "Off", which presses like a click and reads the help text it is given. */
std::unique_ptr<juce::AccessibilityHandler> createButtonAccessibility (juce::Button&);

/** A button of the face as screen readers see it; ButtonType is the framework's button class. */
template <typename ButtonType>
class AccessibleButton : public ButtonType
{
public:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override { return createButtonAccessibility (*this); }
};

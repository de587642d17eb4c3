#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

/**
    The face's keys. On a slider (0 to 1): Up/Right and Down/Left move by 0.01, Page Up/Page
    Down by 0.1, Home/End go to either end and Delete/Backspace to the slider's double-click
    value, each press one drag gesture as the listeners know it from the mouse. On a button,
    Space and Return click it. On the face itself, Tab and Shift+Tab enter the controls at
    the first or the last one; between the controls the framework's focus traversal moves.
    Keys with Ctrl, Alt or Command held are left to the host.
*/
class ControlKeys : public juce::KeyListener
{
public:
    /** Listens to the face and to its sliders and buttons, in Tab order. */
    ControlKeys (juce::Component& face, std::vector<juce::Slider*> sliders, std::vector<juce::Button*> buttons);
    ~ControlKeys() override;

    /** Where a key moves a slider's value from v, or nothing for a key a slider does not use. */
    static std::optional<double> sliderTarget (const juce::KeyPress&, double v, double defaultValue);

    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

private:
    bool enterControls (bool forwards);

    juce::Component& face;
    const std::vector<juce::Slider*> sliders;
    const std::vector<juce::Button*> buttons;
};

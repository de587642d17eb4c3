/*
 * Turns key presses into slider steps, button clicks and entry into the controls, as one listener
 * registered on the face and on every listed control. Each branch acts only on its own component:
 * a slider or button must be in its list, and the face branch needs a Tab while the face itself
 * has focus. Returning true stops a key, and false lets it pass on.
 */
#include "ControlKeys.h"

#include <algorithm>
#include <cmath>

namespace
{
// Steps are in the slider's 0-to-1 units, a hundredth and a tenth of the range.
constexpr double smallStep = 0.01;
constexpr double largeStep = 0.1;

// Every branch checks this, so no key with Ctrl, Alt or Command is consumed here. Shift is tested
// separately, which lets Shift+Tab still reach the face.
bool leftToHost (const juce::KeyPress& key)
{
    return key.getModifiers().isCtrlDown() || key.getModifiers().isAltDown() || key.getModifiers().isCommandDown();
}

template <typename Control>
bool contains (const std::vector<Control*>& controls, const juce::Component* component)
{
    return std::find (controls.begin(), controls.end(), component) != controls.end();
}
} // namespace

// Each listener added here is removed in the destructor, so the face and the controls must outlive
// this object.
ControlKeys::ControlKeys (juce::Component& faceToServe,
                          std::vector<juce::Slider*> slidersToServe,
                          std::vector<juce::Button*> buttonsToServe)
    : face (faceToServe)
    , sliders (std::move (slidersToServe))
    , buttons (std::move (buttonsToServe))
{
    face.addKeyListener (this);

    for (auto* slider : sliders)
        slider->addKeyListener (this);

    for (auto* button : buttons)
        button->addKeyListener (this);
}

ControlKeys::~ControlKeys()
{
    face.removeKeyListener (this);

    for (auto* slider : sliders)
        slider->removeKeyListener (this);

    for (auto* button : buttons)
        button->removeKeyListener (this);
}

// From v = 0.995, Up gives 1.005 and returns 1.0; from 0.05, Page Down returns 0.0. Shift, host
// modifiers and unlisted keys return nothing.
std::optional<double> ControlKeys::sliderTarget (const juce::KeyPress& key, double v, double defaultValue)
{
    if (leftToHost (key) || key.getModifiers().isShiftDown())
        return std::nullopt;

    const auto code = key.getKeyCode();
    std::optional<double> target;

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        target = v + smallStep;
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        target = v - smallStep;
    else if (code == juce::KeyPress::pageUpKey)
        target = v + largeStep;
    else if (code == juce::KeyPress::pageDownKey)
        target = v - largeStep;
    else if (code == juce::KeyPress::homeKey)
        target = 0.0;
    else if (code == juce::KeyPress::endKey)
        target = 1.0;
    else if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        target = defaultValue;

    if (target)
        return juce::jlimit (0.0, 1.0, *target);

    return target;
}

bool ControlKeys::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (origin == &face)
    {
        // Only from the face itself: a Tab that a control passed on found nowhere to go.
        if (key.isKeyCode (juce::KeyPress::tabKey) && ! leftToHost (key) && face.hasKeyboardFocus (false))
            return enterControls (! key.getModifiers().isShiftDown());

        return false;
    }

    if (auto* slider = dynamic_cast<juce::Slider*> (origin); slider != nullptr && contains (sliders, slider))
    {
        const auto target = sliderTarget (key, slider->getValue(), slider->getDoubleClickReturnValue());

        if (! target)
            return false;

        // A key that cannot move the value any further (at an end, or at the default
        // already) sends the host nothing.
        if (std::abs (*target - slider->getValue()) >= slider->getInterval() / 2.0 && *target != slider->getValue())
        {
            // The listeners see a drag start, then the synchronous change, then a drag end, so
            // each key press reaches the host as one gesture.
            const juce::Slider::ScopedDragNotification gesture (*slider);
            slider->setValue (*target, juce::sendNotificationSync);
        }

        // The key is consumed even when nothing moved, so a key pressed at an end is not passed
        // on.
        return true;
    }

    if (auto* button = dynamic_cast<juce::Button*> (origin); button != nullptr && contains (buttons, button))
    {
        const bool press = key.isKeyCode (juce::KeyPress::spaceKey) || key.isKeyCode (juce::KeyPress::returnKey);

        if (! press || leftToHost (key))
            return false;

        button->triggerClick();
        return true;
    }

    return false;
}

bool ControlKeys::enterControls (bool forwards)
{
    // The components come in the traverser's order. An empty list returns false, so the Tab passes
    // on.
    auto all = face.createKeyboardFocusTraverser()->getAllComponents (&face);

    if (all.empty())
        return false;

    (forwards ? all.front() : all.back())->grabKeyboardFocus();
    return true;
}

/*
 * Builds the accessibility handler for the face's buttons. The role, actions and value interface
 * are fixed from isToggleable when the handler is constructed. The checked state and help text are
 * read from the button on each query. A toggleable button becomes a toggle button with a read-only
 * On/Off value and both press and toggle actions; any other button is a plain button with press
 * only.
 */
#include "AccessibleButton.h"

namespace
{
class OnOffValue : public juce::AccessibilityTextValueInterface
{
public:
    explicit OnOffValue (juce::Button& buttonToRead)
        : button (buttonToRead)
    {
    }

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return button.getToggleState() ? "On" : "Off"; }
    // Text from a screen reader is ignored, matching isReadOnly. The state changes only through
    // the toggle action.
    void setValueAsString (const juce::String&) override {}

private:
    juce::Button& button;
};

juce::AccessibilityActions pressActions (juce::Button& button)
{
    // Both go through the button's click, so a toggle reaches its listeners as a mouse click does.
    auto click = [&button] { button.triggerClick(); };
    // The same click lambda serves both press and toggle, so both actions act identically.
    auto actions = juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, click);

    if (button.isToggleable())
        actions.addAction (juce::AccessibilityActionType::toggle, click);

    return actions;
}

juce::AccessibilityHandler::Interfaces valueOf (juce::Button& button)
{
    // An empty Interfaces gives a plain button no value interface at all.
    if (button.isToggleable())
        return { std::make_unique<OnOffValue> (button) };

    return {};
}

class ButtonHandler : public juce::AccessibilityHandler
{
public:
    explicit ButtonHandler (juce::Button& buttonToWrap)
        : AccessibilityHandler (buttonToWrap,
                                buttonToWrap.isToggleable() ? juce::AccessibilityRole::toggleButton : juce::AccessibilityRole::button,
                                pressActions (buttonToWrap),
                                valueOf (buttonToWrap))
        , button (buttonToWrap)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        auto state = AccessibilityHandler::getCurrentState();

        if (! button.isToggleable())
            return state;

        // The checked flag is read from the button on every query, so it follows toggles made by
        // mouse or by automation.
        state = state.withCheckable();
        return button.getToggleState() ? state.withChecked() : state;
    }

    // The base class reads the help from the tooltip, which the face does not show.
    juce::String getHelp() const override { return button.getHelpText(); }

private:
    juce::Button& button;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> createButtonAccessibility (juce::Button& button)
{
    return std::make_unique<ButtonHandler> (button);
}

/*
 * Gives each control of the face the title and help text a screen reader speaks, numbers the
 * controls for Tab and the reader's next and previous, and adds two invisible meter components
 * above nothing but the face's background. The constructor hands the sliders and buttons to
 * ControlKeys and the Tab order to FocusOutline before it touches any control, then describes them
 * and sets their focus order. The meters hold references to the processor's segment counts, which
 * must outlive this object.
 */
#include "KeyboardAndReaderAccess.h"

#include "engine/ParameterTable.h"

namespace
{
void describe (juce::Component& control, const juce::String& title, const juce::String& help)
{
    control.setTitle (title);
    control.setHelpText (help);
}

struct Words
{
    const ParameterInfo& parameter;
    const char* title;
    const char* help;
};

// A reader's names for the parameters, some spelt apart from the hosts' names.
const Words words[] = {
    { ParameterTable::level, "Level", "The peak level the track is moved toward" },
    { ParameterTable::sense, "Sense", "The threshold of the voice-band detector; quieter passages are left alone" },
    { ParameterTable::amount, "Amount", "How much of the move toward the level is applied" },
    { ParameterTable::sideChain, "Side Chain", "How much the track is lifted while the side chain is louder than the level" },
};

// Matches the parameter by address against the words table, so only those four table entries get a
// title and help; any other parameter is left undescribed. The help ends with the text formatUnits
// gives for 0.0 and 1.0, as the range the reader announces.
void describe (juce::Component& control, const ParameterInfo& parameter)
{
    for (const auto& w : words)
        if (&w.parameter == &parameter)
            describe (control,
                      w.title,
                      juce::String (w.help) + ", from " + AccessibleSlider::formatUnits (parameter, 0.0) + " to "
                          + AccessibleSlider::formatUnits (parameter, 1.0) + ".");
}
} // namespace

KeyboardAndReaderAccess::KeyboardAndReaderAccess (juce::Component& face, const Controls& controls)
    : keys (face, slidersOf (controls), { &controls.enable, &controls.logo, &controls.notice })
    , outline (face, tabOrder (controls))
{
    face.setTitle ("Kalvoren");
    // A keyboard focus container makes Tab move through the explicit focus orders set below within
    // the face.
    face.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    face.setWantsKeyboardFocus (true);

    describe (controls.enable, "Enable", "Switches the levelling on or off; off passes the audio through untouched.");

    for (const auto& facts : controls.sliders)
    {
        facts.slider.setParameterInfo (facts.parameter);
        describe (facts.slider, facts.parameter);
    }

    describe (controls.logo, "About Kalvoren", "Shows the version and the credits.");
    describe (controls.notice, "Update available", "A new version is available; asks whether to open the web page.");

    // Tab and Shift+Tab follow this order; a screen reader's next and previous also visit
    // the meters, which come after Enable as they do on the face.
    const auto controlsInOrder = tabOrder (controls);
    constexpr int metersOrder = 2;

    for (size_t i = 0; i < controlsInOrder.size(); ++i)
    {
        auto* control = controlsInOrder[i];
        // Enable takes 1, the two meters 2 and 3, and the rest follow after the meters: the first
        // slider, at index 1, gets 1 + 1 + 2 = 4, and Notice, at index 5, gets 8.
        control->setExplicitFocusOrder (i == 0 ? 1 : (int) i + 1 + (int) controls.meters.size());
        control->setWantsKeyboardFocus (true);
        // A mouse click on a control then leaves keyboard focus where it was.
        control->setMouseClickGrabsKeyboardFocus (false);
    }

    auto makeMeter = [&face] (const MeterFacts& facts, const char* title, int order)
    {
        auto meter = std::make_unique<MeterReadout> (title, facts.segments);
        meter->setBounds (facts.column);
        meter->setExplicitFocusOrder (order);
        // Behind the controls, so that the face's order of children stays as it was.
        face.addChildComponent (*meter, 0);
        // addChildComponent adds the meter hidden, and a hidden component is not offered to
        // readers.
        meter->setVisible (true);
        return meter;
    };

    leftMeter = makeMeter (controls.meters[0], "Output left", metersOrder);
    rightMeter = makeMeter (controls.meters[1], "Output right", metersOrder + 1);
}

std::vector<juce::Slider*> KeyboardAndReaderAccess::slidersOf (const Controls& controls)
{
    std::vector<juce::Slider*> sliders;

    for (const auto& facts : controls.sliders)
        sliders.push_back (&facts.slider);

    return sliders;
}

std::vector<juce::Component*> KeyboardAndReaderAccess::tabOrder (const Controls& controls)
{
    std::vector<juce::Component*> order { &controls.enable };

    for (const auto& facts : controls.sliders)
        order.push_back (&facts.slider);

    order.push_back (&controls.logo);
    order.push_back (&controls.notice);
    return order;
}

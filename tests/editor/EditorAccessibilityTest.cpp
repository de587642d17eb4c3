/*
 * Checks the editor as a screen reader meets it, through the framework's accessibility handlers
 * rather than its components. The fixture looks up elements among the direct children of the
 * editor's root handler by title. Each test drives the editor through those handlers' value
 * interfaces and actions, then compares the parameter values with the begin/value/end
 * notifications the host recorder saw. A last test checks the slider unit conversions on their
 * own, without an editor.
 */
#include <gtest/gtest.h>

#include "OnScreenEditor.h"
#include "editor/AccessibleSlider.h"
#include "engine/ParameterTable.h"

#include <stdexcept>

using namespace AlertTestSupport;
using namespace EditorTestSupport;

namespace
{
using Kind = HostRecorder::Kind;
using Role = juce::AccessibilityRole;

/** The editor on screen, as a screen reader finds it through the framework's accessibility handlers. */
class EditorAccessibility : public OnScreenEditor
{
protected:
    // Dereferenced without a check, so the editor must have a handler; its direct children are the
    // elements every lookup below searches.
    juce::AccessibilityHandler& root() const { return *editor->getAccessibilityHandler(); }

    /** The handler of the element a reader names so, among the editor's. */
    juce::AccessibilityHandler* find (const juce::String& title) const
    {
        // Only direct children are searched and the first title match wins; a missing title gives
        // nullptr.
        for (auto* handler : root().getChildren())
            if (handler->getTitle() == title)
                return handler;

        return nullptr;
    }

    /** The value a reader reads and sets on the element of this title; fails the test when
        there is none. */
    juce::AccessibilityValueInterface& valueNamed (const juce::String& title) const
    {
        auto* handler = find (title);

        // Throwing instead of asserting lets this return a reference; gtest reports the uncaught
        // exception as a failure of the running test.
        if (handler == nullptr || handler->getValueInterface() == nullptr)
            throw std::runtime_error (("no element \"" + title + "\" with a value").toStdString());

        return *handler->getValueInterface();
    }
};
} // namespace

// Face order is the order of root().getChildren(); the update notice comes last, so the ninth row
// is reached only while it is shown.
TEST_F (EditorAccessibility, ReadersFindEveryControlWithTitleRoleAndHelpInFaceOrder)
{
    const struct
    {
        const char* title;
        Role role;
        const char* helpMentions;
    } expected[] = {
        { "Enable", Role::toggleButton, "untouched" },
        { "Output left", Role::progressBar, "" },
        { "Output right", Role::progressBar, "" },
        { "Level", Role::slider, "from -12.0 dB to 0.0 dB" },
        { "Sense", Role::slider, "from -60.0 dB to -30.0 dB" },
        { "Amount", Role::slider, "from 0 % to 100 %" },
        { "Side Chain", Role::slider, "from 0 % to 100 %" },
        { "About Kalvoren", Role::button, "version" },
        { "Update available", Role::button, "new version" },
    };

    EXPECT_EQ (root().getTitle(), "Kalvoren");

    for (const bool updateAvailable : { false, true })
    {
        SCOPED_TRACE (updateAvailable ? "with the update notice" : "without it");
        // The tick is called directly so the changed flag takes effect before the children are
        // read.
        editor->getUpdateAvailable() = updateAvailable;
        editor->timerCallback();

        const auto children = root().getChildren();
        // The notice is found only while it is shown.
        ASSERT_EQ (children.size(), updateAvailable ? 9u : 8u);

        // Rows are matched by position, so with 8 children the notice's row is never read.
        for (size_t i = 0; i < children.size(); ++i)
        {
            const auto& e = expected[i];
            SCOPED_TRACE (e.title);
            EXPECT_EQ (children[i]->getTitle(), e.title);
            EXPECT_EQ (children[i]->getRole(), e.role);
            EXPECT_TRUE (children[i]->getHelp().contains (e.helpMentions)) << children[i]->getHelp();
            EXPECT_FALSE (children[i]->isIgnored());
        }
    }
}

// Level maps 0..1 linearly onto -12..0 dB, so 0.5 reads -6.0 dB; 0.999 gives -0.012 dB, which
// rounds to one decimal as "0.0", never "-0.0". Sense maps onto -60..-30 dB, so 0.5 reads -45.0;
// Amount 0.255 reads 25.5 %.
TEST_F (EditorAccessibility, SlidersReadInTheUnitsOfTheReadOuts)
{
    const struct
    {
        const char* title;
        int index;
        float v;
        const char* text;
        double units;
    } cases[] = {
        { "Level", 1, 0.5f, "-6.0 dB", -6.0 },    { "Level", 1, 1.0f, "0.0 dB", 0.0 },
        { "Level", 1, 0.999f, "0.0 dB", -0.012 }, // never "-0.0"
        { "Level", 1, 0.0f, "-12.0 dB", -12.0 },  { "Sense", 2, 0.5f, "-45.0 dB", -45.0 },
        { "Sense", 2, 0.0f, "-60.0 dB", -60.0 },  { "Amount", 3, 1.0f, "100 %", 100.0 },
        { "Amount", 3, 0.255f, "25.5 %", 25.5 },  { "Side Chain", 4, 0.0f, "0 %", 0.0 },
        { "Side Chain", 4, 0.5f, "50 %", 50.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.title) + " at " + juce::String (c.v));
        hostSets (c.index, c.v);
        auto* handler = find (c.title);
        ASSERT_NE (handler, nullptr);
        auto* value = handler->getValueInterface();
        ASSERT_NE (value, nullptr);

        EXPECT_EQ (value->getCurrentValueAsString(), c.text);
        EXPECT_NEAR (value->getCurrentValue(), c.units, 1.0e-4);
        EXPECT_FALSE (value->isReadOnly());
    }

    const auto range = valueNamed ("Sense").getRange();
    EXPECT_EQ (range.getMinimumValue(), -60.0);
    EXPECT_EQ (range.getMaximumValue(), -30.0);
    // 0.3 dB is Sense's 30 dB span divided by 100.
    EXPECT_DOUBLE_EQ (range.getInterval(), 0.3);
}

// Worked through Level's -12..0 dB range: -3 dB is 9/12 = 0.75, -9 dB is 0.25 and -1.2 is 10.8/12
// = 0.9; +5 dB and Sense's -90 dB fall outside and are held to 1 and 0.
TEST_F (EditorAccessibility, TypedValuesInUnitsReachTheHostInOneGesture)
{
    const struct
    {
        const char* title;
        int index;
        const char* typed;
        float expected;
    } cases[] = {
        { "Level", 1, "-3 dB", 0.75f }, { "Level", 1, "-9.0dB", 0.25f },
        { "Level", 1, " -1.2 ", 0.9f }, { "Level", 1, "+5 dB", 1.0f }, // held to the range
        { "Sense", 2, "-45", 0.5f },    { "Sense", 2, "-90 dB", 0.0f },
        { "Amount", 3, "40 %", 0.4f },  { "Side Chain", 4, "12.5%", 0.125f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.title) + " typed \"" + c.typed + "\"");
        // 0.6 differs from every expected value, so a case that left the parameter untouched would
        // fail.
        hostSets (c.index, 0.6f);

        valueNamed (c.title).setValueAsString (c.typed);

        EXPECT_NEAR (valueOf (c.index), c.expected, 1.0e-6f);
        // Exactly one begin, one value and one end: a typed value is a single gesture carrying a
        // single value.
        ASSERT_EQ (host.events.size(), 3u);
        EXPECT_EQ (host.events[0].kind, Kind::begin);
        EXPECT_EQ (host.events[1].kind, Kind::value);
        EXPECT_EQ (host.events[2].kind, Kind::end);
        EXPECT_EQ (host.events[1].index, c.index);
    }

    // A number set directly is in the same units.
    hostSets (1, 0.6f);
    // -6 dB on Level's -12..0 dB range is the normalised 0.5.
    valueNamed ("Level").setValue (-6.0);
    EXPECT_FLOAT_EQ (valueOf (1), 0.5f);
}

TEST_F (EditorAccessibility, TextWithoutANumberChangesNothing)
{
    // Each text must leave Level at 0.6 and send no notification, not even an empty gesture; "1e3"
    // is among them, so exponent notation is expected to be rejected rather than read as 1000 and
    // held to the range.
    for (const char* typed : { "", "dB", "loud", "-", "%", "1e3" })
    {
        SCOPED_TRACE (typed);
        hostSets (1, 0.6f);

        valueNamed ("Level").setValueAsString (typed);

        EXPECT_FLOAT_EQ (valueOf (1), 0.6f);
        EXPECT_TRUE (host.events.empty());
    }
}

TEST_F (EditorAccessibility, EnableReadsOnOrOffAndItsActionsToggleItInOneGesture)
{
    auto* enable = find ("Enable");
    ASSERT_NE (enable, nullptr);
    ASSERT_NE (enable->getValueInterface(), nullptr);
    // Read-only as a value, so a reader changes Enable only through its actions.
    EXPECT_TRUE (enable->getValueInterface()->isReadOnly());

    // Each action runs twice, expecting off and then on, so the parameter must start on and every
    // invoke must flip it.
    for (const auto action : { juce::AccessibilityActionType::toggle, juce::AccessibilityActionType::press })
    {
        for (const float expected : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (juce::String (action == juce::AccessibilityActionType::toggle ? "toggle" : "press") + " to "
                          + juce::String (expected));
            host.events.clear();

            EXPECT_TRUE (enable->getActions().invoke (action));
            // The wait lets the change arrive through the message loop instead of within invoke;
            // it ends once the begin, value and end events are in.
            ASSERT_TRUE (pumpUntil ([&] { return host.events.size() == 3; }));

            EXPECT_EQ (valueOf (0), expected);
            EXPECT_EQ (host.events[1].kind, Kind::value);
            EXPECT_EQ (host.events[1].value, expected);
            EXPECT_EQ (enable->getValueInterface()->getCurrentValueAsString(), expected > 0.5f ? "On" : "Off");
            EXPECT_TRUE (enable->getCurrentState().isCheckable());
            EXPECT_EQ (enable->getCurrentState().isChecked(), expected > 0.5f);
        }
    }
}

TEST_F (EditorAccessibility, MetersAreQuietReadOnlyValuesAndNoKeyboardStops)
{
    const struct
    {
        int left, right;
        const char* leftText;
        const char* rightText;
    } cases[] = {
        { 0, 0, "Output left, 0 of 11 segments", "Output right, 0 of 11 segments" },
        { 7, 3, "Output left, 7 of 11 segments", "Output right, 3 of 11 segments" },
        { 11, 11, "Output left, 11 of 11 segments", "Output right, 11 of 11 segments" },
    };

    auto* left = find ("Output left");
    auto* right = find ("Output right");
    ASSERT_NE (left, nullptr);
    ASSERT_NE (right, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.leftText);
        // The meter values are read straight after being set, with no timer tick, as segment
        // counts out of 11.
        processor.meterLeft = c.left;
        processor.meterRight = c.right;

        EXPECT_EQ (left->getValueInterface()->getCurrentValueAsString(), c.leftText);
        EXPECT_EQ (right->getValueInterface()->getCurrentValueAsString(), c.rightText);
        EXPECT_EQ (left->getValueInterface()->getCurrentValue(), c.left);
    }

    for (auto* meter : { left, right })
    {
        EXPECT_TRUE (meter->getValueInterface()->isReadOnly());
        EXPECT_FALSE (meter->getComponent().getWantsKeyboardFocus());
        // The face beneath still takes the right-click for the zoom menu.
        EXPECT_EQ (editor->getComponentAt (meter->getComponent().getBounds().getCentre()), editor.get());
    }
}

TEST_F (EditorAccessibility, TheAboutWindowReadsItsTextAndItsButtonPresses)
{
    auto* logo = find ("About Kalvoren");
    ASSERT_NE (logo, nullptr);
    EXPECT_TRUE (logo->getActions().invoke (juce::AccessibilityActionType::press));

    // The window opens through the message loop, so the test waits until exactly one alert of this
    // title exists and is visible.
    ASSERT_TRUE (
        pumpUntil ([] { return findAlerts ("About Kalvoren").size() == 1 && findAlerts ("About Kalvoren").front()->isVisible(); }));
    auto* window = findAlerts ("About Kalvoren").front()->getAccessibilityHandler();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getRole(), Role::dialogWindow);
    EXPECT_TRUE (window->getDescription().contains ("Version:1.1.0")) << window->getDescription();

    juce::AccessibilityHandler* ok = nullptr;

    // The last child with the button role is taken as the window's OK button.
    for (auto* child : window->getChildren())
        if (child->getRole() == Role::button)
            ok = child;

    ASSERT_NE (ok, nullptr);
    EXPECT_TRUE (ok->getActions().invoke (juce::AccessibilityActionType::press));
    // Zero visible alerts of any title confirms that the press closed the window.
    EXPECT_TRUE (pumpUntil ([] { return countVisibleAlerts() == 0; }));
}

TEST (AccessibleSliderUnits, FormatAndParseAreInverseOnTheValueGrid)
{
    for (const auto* parameter : ParameterTable::floatParameters)
    {
        SCOPED_TRACE (parameter->id);

        // Steps of 0.007 sample 0, 0.007 up to 0.994, 143 values in all; 1.0 itself is never
        // reached.
        for (int step = 0; step <= 1000; step += 7)
        {
            const double v = step / 1000.0;
            const auto text = AccessibleSlider::formatUnits (*parameter, v);
            const auto back = AccessibleSlider::parseUnits (*parameter, text);
            ASSERT_TRUE (back.has_value()) << text;
            // One decimal of the unit is all a read-out shows: that much may be lost, no more.
            EXPECT_NEAR (parameter->toUnits (*back), parameter->toUnits (v), 0.05 + 1.0e-9) << text;
        }
    }
}

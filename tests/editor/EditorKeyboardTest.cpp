#include <gtest/gtest.h>

#include "OnScreenEditor.h"
#include "XDisplaySupport.h"

using namespace AlertTestSupport;
using namespace EditorTestSupport;

namespace
{
using Kind = HostRecorder::Kind;

const juce::KeyPress tab (juce::KeyPress::tabKey);
const juce::KeyPress shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress space (juce::KeyPress::spaceKey);
const juce::KeyPress returnKey (juce::KeyPress::returnKey);
const juce::KeyPress escape (juce::KeyPress::escapeKey);

// Below the knob panel there is no control.
const juce::Point<float> background (130.0f, 545.0f);

/** The editor fed keys through its window as the windowing system delivers them. */
class EditorKeyboard : public OnScreenEditor
{
protected:
    /** The key as the window holding the focus receives it; whether anything used it. */
    bool press (const juce::KeyPress& key)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        auto* peer = focused != nullptr && focused->getPeer() != nullptr ? focused->getPeer() : editor->getPeer();
        const bool used = peer->handleKeyPress (key);
        // Buttons click, and focus changes are announced, through the message loop.
        pumpMessages (30);
        return used;
    }

    /** The accessible title of the component holding keyboard focus, or "<none>". */
    static juce::String focusedTitle()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused == nullptr ? "<none>" : focused->getTitle();
    }

    /** Checks that the host heard exactly one gesture on a parameter, carrying one value. */
    void expectOneGestureWith (int index, float value)
    {
        ASSERT_EQ (host.events.size(), 3u);
        EXPECT_EQ (host.events[0].kind, Kind::begin);
        EXPECT_EQ (host.events[1].kind, Kind::value);
        EXPECT_NEAR (host.events[1].value, value, 1.0e-6f);
        EXPECT_EQ (host.events[2].kind, Kind::end);

        for (const auto& event : host.events)
            EXPECT_EQ (event.index, index);
    }

    /** A click on the face's background, and the wait until the X server has given its
        window the input focus: keys sent before that arrives are taken back by the window's
        late focus event, which a busy machine delays. */
    void focusFace()
    {
        clickAt (*editor, background);
        const auto window = (unsigned long) (juce::pointer_sized_uint) editor->getWindowHandle();
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;

        while (! editor->getPeer()->isFocused() && juce::Time::getMillisecondCounter() < deadline)
            pumpMessages (10);

        // The server has moved the focus; its focus event, which hands the keyboard back to
        // the last focused control, follows through the message loop. The focus query may have
        // read that event into the connection's queue, where only a later event wakes the loop.
        for (int wakes = 0; wakes < 10; ++wakes)
        {
            XDisplaySupport::wakeWindow (window);
            pumpMessages (30);
        }

        clickAt (*editor, background);
        pumpMessages (30);
        ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), editor.get());
    }

    /** Focus on the face, as a click on its background gives it, then Tab to a control. */
    void focusControl (const juce::String& title)
    {
        focusFace();

        for (int presses = 0; presses < 8 && focusedTitle() != title; ++presses)
            press (tab);

        ASSERT_EQ (focusedTitle(), title);
        host.events.clear();
    }
};
} // namespace

TEST_F (EditorKeyboard, OpeningTakesNoFocusAndABackgroundClickTakesItWithoutChangingAnything)
{
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);

    // A click on a control works it as before and leaves the keyboard to the host.
    clickAt (*editor, { 46.0f, 36.0f });
    EXPECT_EQ (valueOf (0), 0.0f);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
    host.events.clear();

    const auto before = render (*editor);
    clickAt (*editor, background);

    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), editor.get());
    EXPECT_TRUE (host.events.empty());
    EXPECT_EQ (countDifferences (render (*editor), before, editor->getLocalBounds()), 0);
}

TEST_F (EditorKeyboard, TabVisitsTheControlsInOrderAndShiftTabGoesBack)
{
    const juce::StringArray withoutNotice { "Enable", "Level", "Sense", "Amount", "Side Chain", "About Kalvoren" };
    auto withNotice = withoutNotice;
    withNotice.add ("Update available");

    for (const bool updateAvailable : { false, true })
    {
        SCOPED_TRACE (updateAvailable ? "with the update notice" : "without the update notice");
        editor->getUpdateAvailable() = updateAvailable;
        editor->timerCallback();
        const auto& expected = updateAvailable ? withNotice : withoutNotice;

        focusFace();
        juce::StringArray forwards;

        // One more press than there are controls: the order wraps round to the first.
        for (int i = 0; i <= expected.size(); ++i)
        {
            EXPECT_TRUE (press (tab));
            forwards.add (focusedTitle());
        }

        auto expectedForwards = expected;
        expectedForwards.add (expected[0]);
        EXPECT_EQ (forwards.joinIntoString (", "), expectedForwards.joinIntoString (", "));

        focusFace();
        juce::StringArray backwards;

        for (int i = 0; i < expected.size(); ++i)
        {
            EXPECT_TRUE (press (shiftTab));
            backwards.insert (0, focusedTitle());
        }

        EXPECT_EQ (backwards.joinIntoString (", "), expected.joinIntoString (", "));
    }

    EXPECT_TRUE (host.events.empty());
}

TEST_F (EditorKeyboard, SliderKeysMoveTheValueInOneGesturePerPress)
{
    const struct
    {
        const char* control;
        int index;
        float start;
        int key;
        float expected;
    } cases[] = {
        { "Level", 1, 0.5f, juce::KeyPress::upKey, 0.51f },
        { "Level", 1, 0.5f, juce::KeyPress::rightKey, 0.51f },
        { "Level", 1, 0.5f, juce::KeyPress::downKey, 0.49f },
        { "Level", 1, 0.5f, juce::KeyPress::leftKey, 0.49f },
        { "Sense", 2, 0.3f, juce::KeyPress::pageUpKey, 0.4f },
        { "Sense", 2, 0.3f, juce::KeyPress::pageDownKey, 0.2f },
        { "Amount", 3, 0.95f, juce::KeyPress::pageUpKey, 1.0f }, // held at the end of the range
        { "Amount", 3, 0.005f, juce::KeyPress::downKey, 0.0f },
        { "Amount", 3, 0.4f, juce::KeyPress::homeKey, 0.0f },
        { "Side Chain", 4, 0.4f, juce::KeyPress::endKey, 1.0f },
        { "Level", 1, 0.9f, juce::KeyPress::deleteKey, 0.5f }, // each control's own default
        { "Sense", 2, 0.9f, juce::KeyPress::backspaceKey, 0.0f },
        { "Amount", 3, 0.2f, juce::KeyPress::deleteKey, 1.0f },
        { "Side Chain", 4, 0.7f, juce::KeyPress::backspaceKey, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.control) + " from " + juce::String (c.start) + ", key "
                      + juce::KeyPress (c.key).getTextDescription());
        focusControl (c.control);
        hostSets (c.index, c.start);

        EXPECT_TRUE (press (juce::KeyPress (c.key)));

        EXPECT_NEAR (valueOf (c.index), c.expected, 1.0e-6f);
        expectOneGestureWith (c.index, c.expected);
    }
}

TEST_F (EditorKeyboard, KeysThatCannotMoveASliderSendNothingAndKeysWithModifiersGoToTheHost)
{
    const struct
    {
        const char* why;
        float start;
        juce::KeyPress key;
        bool used;
    } cases[] = {
        { "at the top", 1.0f, juce::KeyPress (juce::KeyPress::upKey), true },
        { "at the bottom", 0.0f, juce::KeyPress (juce::KeyPress::pageDownKey), true },
        { "at the default", 0.5f, juce::KeyPress (juce::KeyPress::deleteKey), true },
        { "Ctrl held", 0.5f, juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0), false },
        { "Alt held", 0.5f, juce::KeyPress (juce::KeyPress::homeKey, juce::ModifierKeys::altModifier, 0), false },
        { "Shift held", 0.5f, juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0), false },
        { "a letter", 0.5f, juce::KeyPress ('a'), false },
        { "Space", 0.5f, space, false },
    };

    focusControl ("Level");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        hostSets (1, c.start);

        EXPECT_EQ (press (c.key), c.used);

        EXPECT_FLOAT_EQ (valueOf (1), c.start);
        EXPECT_TRUE (host.events.empty());
    }
}

TEST_F (EditorKeyboard, SpaceAndReturnToggleEnableInOneGesture)
{
    focusControl ("Enable");

    const struct
    {
        juce::KeyPress key;
        float expected;
    } cases[] = { { space, 0.0f }, { space, 1.0f }, { returnKey, 0.0f }, { returnKey, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription() + " to " + juce::String (c.expected));
        host.events.clear();

        EXPECT_TRUE (press (c.key));

        EXPECT_EQ (valueOf (0), c.expected);
        expectOneGestureWith (0, c.expected);
    }
}

TEST_F (EditorKeyboard, SpaceOrReturnOnTheLogoOrTheNoticeOpensItsWindowAndEscapeClosesIt)
{
    editor->getUpdateAvailable() = true;
    editor->timerCallback();

    const struct
    {
        const char* control;
        juce::KeyPress key;
        const char* window;
    } cases[] = {
        { "About Kalvoren", space, "New Kalvoren is released" }, // the prompt comes first while an update is known
        { "Update available", returnKey, "New Kalvoren is released" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.control);
        focusControl (c.control);

        EXPECT_TRUE (press (c.key));

        const auto prompts = findAlerts (c.window);
        ASSERT_EQ (prompts.size(), 1u);
        ASSERT_TRUE (prompts.front()->isVisible());
        EXPECT_TRUE (prompts.front()->isParentOf (juce::Component::getCurrentlyFocusedComponent()));

        // Escape declines the prompt, which goes on to the About window; Escape closes that too.
        EXPECT_TRUE (press (escape));
        const auto about = findAlerts ("About Kalvoren");
        ASSERT_EQ (about.size(), 1u);
        ASSERT_TRUE (pumpUntil ([&] { return about.front()->isVisible() && about.front()->hasKeyboardFocus (true); }));

        EXPECT_TRUE (press (escape));
        EXPECT_TRUE (pumpUntil ([] { return countVisibleAlerts() == 0; }));
    }

    EXPECT_TRUE (host.events.empty());
}

TEST_F (EditorKeyboard, ReturnOnTheLogoOpensTheAboutWindowAndEscapeClosesIt)
{
    focusControl ("About Kalvoren");

    EXPECT_TRUE (press (returnKey));

    const auto about = findAlerts ("About Kalvoren");
    ASSERT_EQ (about.size(), 1u);
    EXPECT_TRUE (about.front()->isVisible());

    EXPECT_TRUE (press (escape));
    EXPECT_TRUE (pumpUntil ([] { return countVisibleAlerts() == 0; }));
}

TEST_F (EditorKeyboard, TheFocusedControlAloneIsOutlinedAtEveryZoom)
{
    const struct
    {
        const char* control;
        juce::Rectangle<int> bounds;
    } cases[] = {
        { "Enable", { 27, 17, 38, 38 } },   { "Level", { 190, 87, 32, 268 } },      { "Sense", { 32, 426, 45, 45 } },
        { "Amount", { 108, 426, 45, 45 } }, { "Side Chain", { 184, 426, 45, 45 } }, { "About Kalvoren", { 73, 17, 169, 48 } },
    };

    for (const float scale : { 1.0f, 2.0f })
    {
        focusFace();
        const auto unfocused = render (*editor, scale);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.control) + " at " + juce::String (scale) + "x");
            focusControl (c.control);
            const auto outlined = render (*editor, scale);

            // The outline hugs the control: a few window pixels around it, nothing further out.
            const auto near = c.bounds.expanded (6);
            EXPECT_GT (
                countDifferences (outlined, unfocused, (c.bounds.expanded (4) * scale).getIntersection (editor->getLocalBounds() * scale)),
                8 * (int) scale * c.bounds.getWidth());
            EXPECT_EQ (countDifferences (outlined,
                                         unfocused,
                                         editor->getLocalBounds() * scale,
                                         [&] (int x, int y)
                                         { return near.contains ((int) ((float) x / scale), (int) ((float) y / scale)); }),
                       0);
        }

        // Focus back on the face itself draws nothing.
        focusFace();
        EXPECT_EQ (countDifferences (render (*editor, scale), unfocused, editor->getLocalBounds() * scale), 0);
    }
}

#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "editor/KalvorenAudioProcessorEditor.h"
#include "processor/KalvorenAudioProcessor.h"

#include <memory>

using namespace EditorTestSupport;

namespace
{
using Kind = HostRecorder::Kind;

/** Feeds mouse events into a window the way the windowing system does, through its peer. */
class Mouse
{
public:
    explicit Mouse (juce::ComponentPeer& p)
        : peer (p)
    {
    }

    void click (juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        move (at);
        press (at, mods);
        release (at, mods);
    }

    void doubleClick (juce::Point<float> at)
    {
        move (at);
        press (at, {});
        release (at, {});
        press (at, {});
        release (at, {});
    }

    void drag (juce::Point<float> from, juce::Point<float> by)
    {
        move (from);
        press (from, {});

        for (int step = 1; step <= 5; ++step)
            send (from + by * ((float) step / 5.0f), juce::ModifierKeys::leftButtonModifier);

        release (from + by, {});
    }

    void wheel (juce::Point<float> at, float deltaY)
    {
        move (at);
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        time += 30;
        peer.handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, time, details);
    }

    /** Leaves enough time that the next press does not count as part of a double-click. */
    void pause() { time += 2000; }

private:
    void move (juce::Point<float> at) { send (at, {}); }
    void press (juce::Point<float> at, juce::ModifierKeys mods) { send (at, mods.withFlags (juce::ModifierKeys::leftButtonModifier)); }
    void release (juce::Point<float> at, juce::ModifierKeys mods) { send (at, mods.withoutMouseButtons()); }

    void send (juce::Point<float> at, juce::ModifierKeys mods)
    {
        time += 30;
        // The windowing code records the keyboard modifiers of each event before passing it on.
        juce::ModifierKeys::currentModifiers = mods;
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                               at,
                               mods,
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation,
                               time);
    }

    juce::ComponentPeer& peer;
    juce::int64 time = juce::Time::currentTimeMillis();
};

class EditorInteraction : public testing::Test
{
protected:
    void SetUp() override
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_NE (editor->getPeer(), nullptr);
        mouse = std::make_unique<Mouse> (*editor->getPeer());
    }

    /** Sets a parameter as the host would, lets the editor catch up, and forgets the notifications. */
    void hostSets (int index, float value)
    {
        processor.getParameters()[index]->setValueNotifyingHost (value);
        editor->timerCallback();
        host.events.clear();
        mouse->pause();
    }

    float valueOf (int index) const { return processor.getParameters()[index]->getValue(); }

    /** Checks that every notification concerns one parameter and comes in begin/end brackets. */
    void expectBracketedChangesOf (int index)
    {
        ASSERT_FALSE (host.events.empty());
        EXPECT_EQ (host.events.front().kind, Kind::begin);
        EXPECT_EQ (host.events.back().kind, Kind::end);

        int depth = 0;

        for (const auto& event : host.events)
        {
            EXPECT_EQ (event.index, index);

            if (event.kind == Kind::begin)
                ++depth;
            else if (event.kind == Kind::end)
                --depth;
            else
                EXPECT_EQ (depth, 1) << "a value sent outside a gesture";

            EXPECT_GE (depth, 0);
            EXPECT_LE (depth, 1);
        }

        EXPECT_EQ (depth, 0);
    }

    KalvorenAudioProcessor processor;
    std::unique_ptr<KalvorenAudioProcessorEditor> editor = std::make_unique<KalvorenAudioProcessorEditor> (processor);
    HostRecorder host { processor };
    std::unique_ptr<Mouse> mouse;
};

struct Control
{
    const char* name;
    int index;
    juce::Point<float> centre;
    float defaultValue;
};

// The Level fader's grip is the cap, whose centre line sits at y 207 for the value 0.5.
const Control controls[] = { { "Level", 1, { 206.0f, 207.0f }, 0.5f },
                             { "Sense", 2, { 54.5f, 448.8f }, 0.0f },
                             { "Amount", 3, { 130.5f, 448.8f }, 1.0f },
                             { "Side Chain", 4, { 206.3f, 448.8f }, 0.0f } };
} // namespace

TEST_F (EditorInteraction, DraggingMovesAControlByOne250thOfTheRangePerPixel)
{
    const struct
    {
        int control;
        float start;
        juce::Point<float> by;
        float expected;
    } cases[] = {
        { 0, 0.5f, { 0.0f, -50.0f }, 0.7f }, // up raises the fader
        { 0, 0.5f, { 7.0f, 25.0f }, 0.4f }, // sideways movement does not count
        { 1, 0.0f, { 30.0f, -20.0f }, 0.2f }, // knobs add rightward and upward movement
        { 2, 1.0f, { 0.0f, 100.0f }, 0.6f },  { 3, 0.3f, { -40.0f, 15.0f }, 0.08f },
        { 3, 0.1f, { -60.0f, 0.0f }, 0.0f }, // stops at the end of the range
    };

    for (const auto& c : cases)
    {
        const auto& control = controls[c.control];
        SCOPED_TRACE (juce::String (control.name) + " from " + juce::String (c.start) + " by " + c.by.toString());
        hostSets (control.index, c.start);

        // A press on the fader's track away from the cap must not make the value jump.
        const auto grip = c.control == 0 ? control.centre.withY (87.0f + (1.0f - c.start) * 188.0f + 29.0f) : control.centre;
        mouse->drag (grip, c.by);

        EXPECT_NEAR (valueOf (control.index), c.expected, 1.0e-6f);
        expectBracketedChangesOf (control.index);
        ASSERT_GE (host.events.size(), 3u);
        EXPECT_EQ (host.events[host.events.size() - 2].kind, Kind::value);
        EXPECT_NEAR (host.events[host.events.size() - 2].value, c.expected, 1.0e-6f);
    }
}

TEST_F (EditorInteraction, PressingTheFaderTrackDoesNotJumpTheValue)
{
    hostSets (1, 0.5f);
    mouse->click ({ 206.0f, 100.0f });
    mouse->pause();
    mouse->click ({ 206.0f, 340.0f });

    EXPECT_FLOAT_EQ (valueOf (1), 0.5f);

    for (const auto& event : host.events)
        EXPECT_NE (event.kind, Kind::value);
}

TEST_F (EditorInteraction, DoubleClickAndAltClickReturnEachControlToItsDefault)
{
    for (const auto& control : controls)
    {
        for (bool altClick : { false, true })
        {
            SCOPED_TRACE (juce::String (control.name) + (altClick ? " alt-click" : " double-click"));
            const float away = control.defaultValue > 0.5f ? 0.25f : 0.75f;
            hostSets (control.index, away);

            // The fader's cap has moved with the value; the knobs stay put.
            const auto at = control.index == 1 ? control.centre.withY (87.0f + (1.0f - away) * 188.0f + 29.0f) : control.centre;

            if (altClick)
                mouse->click (at, juce::ModifierKeys::altModifier);
            else
                mouse->doubleClick (at);

            EXPECT_FLOAT_EQ (valueOf (control.index), control.defaultValue);
            expectBracketedChangesOf (control.index);
        }
    }
}

TEST_F (EditorInteraction, MouseWheelTurnsEachControlInsideAGesture)
{
    for (const auto& control : controls)
    {
        SCOPED_TRACE (control.name);
        hostSets (control.index, 0.5f);
        mouse->wheel (control.centre, 0.5f);

        EXPECT_GT (valueOf (control.index), 0.5f);
        expectBracketedChangesOf (control.index);
    }
}

// Each control is bound to its parameter when the editor is built; what its component is
// called afterwards (its name is only a label) must not unbind it.
TEST_F (EditorInteraction, ControlsStayBoundWhenTheirComponentsAreRenamed)
{
    for (const auto& control : controls)
    {
        SCOPED_TRACE (control.name);
        hostSets (control.index, 0.5f);
        auto* component = editor->getComponentAt (control.centre.roundToInt());
        ASSERT_NE (dynamic_cast<juce::Slider*> (component), nullptr);
        component->setName ("renamed");

        mouse->wheel (control.centre, 0.5f);

        EXPECT_GT (valueOf (control.index), 0.5f);
        expectBracketedChangesOf (control.index);
    }

    const juce::Point<int> power (46, 36);
    editor->getComponentAt (power)->setName ("renamed");
    host.events.clear();
    mouse->click (power.toFloat());

    EXPECT_EQ (valueOf (0), 0.0f);
    expectBracketedChangesOf (0);
}

TEST_F (EditorInteraction, PowerSwitchClickTogglesEnableInsideAGesture)
{
    const juce::Point<float> power (46.0f, 36.0f);

    for (float expected : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (expected);
        host.events.clear();
        mouse->pause();
        mouse->click (power);

        EXPECT_EQ (valueOf (0), expected);
        ASSERT_EQ (host.events.size(), 3u);
        EXPECT_EQ (host.events[0].kind, Kind::begin);
        EXPECT_EQ (host.events[1].kind, Kind::value);
        EXPECT_EQ (host.events[1].value, expected);
        EXPECT_EQ (host.events[2].kind, Kind::end);
        expectBracketedChangesOf (0);
    }
}

TEST_F (EditorInteraction, PowerSwitchClickThatAgreesWithTheHostSendsOnlyTheGesture)
{
    editor->timerCallback();

    // The host switches off between two timer ticks, so the switch still looks on.
    processor.getEnableParameter().setValueNotifyingHost (0.0f);
    host.events.clear();
    mouse->click ({ 46.0f, 36.0f });

    EXPECT_EQ (valueOf (0), 0.0f);
    ASSERT_EQ (host.events.size(), 2u);
    EXPECT_EQ (host.events[0].kind, Kind::begin);
    EXPECT_EQ (host.events[1].kind, Kind::end);
    EXPECT_EQ (host.events[0].index, 0);
    EXPECT_EQ (host.events[1].index, 0);
}

TEST_F (EditorInteraction, HostChangesReachTheControlsAtTheNextTick)
{
    hostSets (2, 0.4f);

    // The knob continues from the host's value, not from where it was before.
    mouse->drag (controls[1].centre, { 25.0f, 0.0f });
    EXPECT_NEAR (valueOf (2), 0.5f, 1.0e-6f);

    // The timer's own writes never come back to the host.
    host.events.clear();
    processor.getParameters()[3]->setValueNotifyingHost (0.3f);
    host.events.clear();
    editor->timerCallback();
    EXPECT_TRUE (host.events.empty());
}

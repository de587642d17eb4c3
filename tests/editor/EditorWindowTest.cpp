#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "XDisplaySupport.h"
#include "editor/KalvorenAudioProcessorEditor.h"
#include "editor/ZoomPreference.h"
#include "processor/KalvorenAudioProcessor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

using namespace EditorTestSupport;

namespace
{
// Where the window opens, with room below for it at 200 % on the 1920 x 1200 screen of the
// test command; the pointer is aimed relative to it.
const juce::Point<int> windowOrigin (1300, 0);

/** The editor in a plain top-level window of its own, as a host shows it. */
std::unique_ptr<juce::AudioProcessorEditor> openWindow (juce::AudioProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setTopLeftPosition (windowOrigin);
    editor->setVisible (true);
    return editor;
}

/** Closes the window the way a host does: the processor lets go of its editor first. */
void closeWindow (juce::AudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

// A busy machine (other builds, a sanitizer build of this one) can take seconds to map,
// paint and answer; every wait here ends as soon as what it waits for is there.
constexpr juce::uint32 deadlineMs = 30000;

/** Runs the message loop until a condition holds or the deadline passes. */
template <typename Condition>
bool settle (juce::Component& window, Condition condition)
{
    const auto end = juce::Time::getMillisecondCounter() + deadlineMs;

    for (;;)
    {
        XDisplaySupport::wakeWindow ((unsigned long) (juce::pointer_sized_uint) window.getWindowHandle());
        pumpMessages (20);

        if (condition())
            return true;

        if (juce::Time::getMillisecondCounter() > end)
            return false;
    }
}

/** Whether the X server shows the window, so that a click lands on it and not beneath it,
    and the framework has heard where: until then it places the pointer wrongly in the window. */
bool isOnScreen (juce::Component& window)
{
    const auto handle = (unsigned long) (juce::pointer_sized_uint) window.getWindowHandle();
    auto* peer = window.getPeer();
    int x = 0, y = 0;

    return window.isShowing() && peer != nullptr && XDisplaySupport::isViewable (handle) && XDisplaySupport::screenPosition (handle, x, y)
           && peer->getBounds().getPosition() == juce::Point<int> (x, y);
}

/** The value the Level fader shows, or -1 while there is no such control. */
double faderValue (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->getTitle() == "Level")
            return slider->getValue();

    return -1.0;
}

/** Runs xdotool, which sends real X input events, while the message loop keeps the window alive. */
bool runXdotool (const juce::String& arguments)
{
    juce::ChildProcess xdotool;

    if (! xdotool.start ("xdotool " + arguments))
        return false;

    const auto end = juce::Time::getMillisecondCounter() + deadlineMs;

    while (xdotool.isRunning() && juce::Time::getMillisecondCounter() < end)
        pumpMessages (10);

    if (xdotool.isRunning())
    {
        xdotool.kill();
        return false;
    }

    return xdotool.getExitCode() == 0;
}

juce::String screen (juce::Point<int> inWindow)
{
    return juce::String (windowOrigin.x + inWindow.x) + " " + juce::String (windowOrigin.y + inWindow.y);
}

/** What a parameter went through, gestures included, to tell why a pointer drag ended elsewhere. */
class LevelHistory : private juce::AudioProcessorParameter::Listener
{
public:
    explicit LevelHistory (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }

    ~LevelHistory() override { parameter.removeListener (this); }

    juce::String describe() const
    {
        const std::scoped_lock lock (mutex);
        return events.joinIntoString (" ");
    }

private:
    void parameterValueChanged (int, float value) override
    {
        const std::scoped_lock lock (mutex);
        events.add (juce::String (value, 3));
    }

    void parameterGestureChanged (int, bool starting) override
    {
        const std::scoped_lock lock (mutex);
        events.add (starting ? "[" : "]");
    }

    juce::AudioProcessorParameter& parameter;
    mutable std::mutex mutex;
    juce::StringArray events;
};

/** Keeps calling processBlock on a separate thread with a steady tone in the main input. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioProcessor& p)
        : processor (p)
    {
        processor.prepareToPlay (48000.0, 256);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
        processor.releaseResources();
    }

    std::atomic<int> blocks { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (4, 256);
        juce::MidiBuffer midi;
        double phase = 0.0;

        while (running)
        {
            buffer.clear();

            for (int i = 0; i < buffer.getNumSamples(); ++i, phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / 48000.0)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, (float) (0.5 * std::sin (phase)));

            processor.processBlock (buffer, midi);
            ++blocks;

            // Roughly the pace of a real audio device, so the message thread gets its share.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    juce::AudioProcessor& processor;
    std::atomic<bool> running { true };
    std::thread thread;
};
} // namespace

TEST (EditorWindow, RealPointerClicksThePowerSwitchAndDragsTheLevelFader)
{
    KalvorenAudioProcessor processor;
    auto editor = openWindow (processor);
    ASSERT_TRUE (settle (*editor, [&] { return isOnScreen (*editor); }));
    // Until its first timer tick the face shows the fader at 0, and a drag moves from there.
    ASSERT_TRUE (settle (*editor, [&] { return std::abs (faderValue (*editor) - 0.5) < 1.0e-6; })) << faderValue (*editor);

    // The fader's cap centre for Level 0.5 is at (206, 207); 50 pixels up adds 0.2.
    const LevelHistory history (processor.getLevelParameter());
    ASSERT_TRUE (runXdotool ("mousemove --sync " + screen ({ 206, 207 }) + " mousedown 1" + " mousemove --sync " + screen ({ 206, 190 })
                             + " mousemove --sync " + screen ({ 206, 170 }) + " mousemove --sync " + screen ({ 206, 157 }) + " mouseup 1"));
    EXPECT_TRUE (settle (*editor, [&] { return std::abs (processor.getLevelParameter().get() - 0.7f) < 1.0e-6f; }))
        << "Level went " << history.describe() << "; the window is at " << editor->getScreenPosition().toString();

    ASSERT_TRUE (runXdotool ("mousemove --sync " + screen ({ 46, 36 }) + " click 1"));
    EXPECT_TRUE (settle (*editor, [&] { return ! processor.getEnableParameter().get(); }));

    ASSERT_TRUE (runXdotool ("mousemove --sync " + screen ({ 50, 40 }) + " click 1"));
    EXPECT_TRUE (settle (*editor, [&] { return processor.getEnableParameter().get(); }));

    // The fader was left alone by the clicks.
    EXPECT_NEAR (processor.getLevelParameter().get(), 0.7f, 1.0e-6f);

    // What the X server shows is what the editor paints; keep the screenshot for a person to look at.
    processor.meterLeft = 9;
    processor.meterRight = 7;
    juce::Image screenshot (juce::Image::RGB, 260, 550, false);
    const auto grabScreenshot = [&]
    {
        const auto pixels = XDisplaySupport::grabScreen (windowOrigin.x, windowOrigin.y, 260, 550);

        if (pixels.size() != 260u * 550u)
            return false;

        for (int y = 0; y < 550; ++y)
            for (int x = 0; x < 260; ++x)
                screenshot.setPixelAt (x, y, juce::Colour (pixels[(size_t) (y * 260 + x)]));

        return true;
    };

    // The meters reach the screen with the next refresh and paint after it.
    const auto painted = [&] { return render (*editor).convertedToFormat (juce::Image::RGB); };
    EXPECT_TRUE (settle (*editor, [&] { return grabScreenshot() && countDifferences (screenshot, painted(), { 0, 0, 260, 550 }) == 0; }));

    const auto file = juce::File (KALVOREN_ARTIFACT_DIR).getChildFile ("editor-window.png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (screenshot, stream));

    EXPECT_EQ (countDifferences (screenshot, painted(), { 0, 0, 260, 550 }), 0);

    closeWindow (processor, editor);
}

TEST (EditorWindow, OpeningAndClosingRepeatedlyWhileAudioRunsIsSafe)
{
    KalvorenAudioProcessor processor;
    AudioThread audio (processor);

    for (int round = 0; round < 12; ++round)
    {
        auto editor = openWindow (processor);
        EXPECT_EQ (processor.getActiveEditor(), editor.get());
        pumpMessages (round % 3 == 0 ? 150 : 40);

        if (round % 4 == 1)
        {
            const bool wasOn = processor.getEnableParameter().get();
            // A click before the server shows the window would land on the screen beneath it.
            ASSERT_TRUE (settle (*editor, [&] { return isOnScreen (*editor); }));
            // "mousemove --sync" waits for the pointer to move, so each round aims at another pixel of the switch.
            ASSERT_TRUE (runXdotool ("mousemove --sync " + screen ({ 44 + round % 5, 36 }) + " click 1"));
            EXPECT_TRUE (settle (*editor, [&] { return processor.getEnableParameter().get() != wasOn; }));
        }

        closeWindow (processor, editor);
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        pumpMessages (10);
    }

    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_GT (processor.meterLeft.load(), 0);
}

/** A top-level window holding an editor and following its size, as the framework's plug-in
    wrappers do when the editor asks the host for another size. */
class WrapperWindow : public juce::Component
{
public:
    explicit WrapperWindow (juce::AudioProcessor& p)
        : processor (p)
        , editor (processor.createEditorIfNeeded())
    {
        addAndMakeVisible (*editor);
        followEditor();
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setTopLeftPosition (windowOrigin);
        setVisible (true);
    }

    ~WrapperWindow() override
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    void childBoundsChanged (juce::Component*) override { followEditor(); }

    juce::AudioProcessorEditor& getEditor() const { return *editor; }

private:
    void followEditor() { setSize (editor->getBoundsInParent().getWidth(), editor->getBoundsInParent().getHeight()); }

    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST (EditorWindow, RightClickOnTheFaceOffersTheZoomsAndTheChoiceResizesTheWindowAndIsRemembered)
{
    const auto settings = ZoomPreference::defaultFile();
    ASSERT_FALSE (settings.exists()) << "the tests' settings folder must start empty";

    KalvorenAudioProcessor processor;
    auto window = std::make_unique<WrapperWindow> (processor);
    ASSERT_TRUE (settle (*window, [&] { return isOnScreen (*window); }));
    EXPECT_EQ (window->getScreenBounds().getWidth(), 260);

    // Below the knob panel there is no control: a right-click there opens the zoom menu.
    ASSERT_TRUE (runXdotool ("mousemove --sync " + screen ({ 130, 545 }) + " click 3"));
    juce::Component* menu = nullptr;
    ASSERT_TRUE (settle (*window, [&] { return (menu = juce::Component::getCurrentlyModalComponent()) != nullptr && menu->isShowing(); }));

    juce::StringArray items;
    juce::Component::SafePointer<juce::Component> twoHundred;

    for (auto* item : menu->getChildren())
        if (auto* handler = item->getAccessibilityHandler())
        {
            items.add (handler->getTitle());

            if (handler->getTitle() == "200 %")
                twoHundred = item;
        }

    EXPECT_EQ (items, juce::StringArray ({ "100 %", "150 %", "200 %", "300 %" }));
    ASSERT_NE (twoHundred, nullptr);

    // A menu ignores clicks in its first quarter second, so that the click which opened it
    // cannot choose an item; a user's hand is no quicker. The menu is older than it has been
    // on the screen, so it takes clicks once this much has passed since it appeared; a click
    // before the X server shows it would land beneath it.
    const auto menuReady = juce::Time::getMillisecondCounter() + 400;
    const juce::Component::SafePointer<juce::Component> menuWindow (menu);
    ASSERT_TRUE (settle (*window,
                         [&]
                         {
                             return twoHundred == nullptr || menuWindow == nullptr
                                    || (juce::Time::getMillisecondCounter() > menuReady && isOnScreen (*menuWindow));
                         }));
    ASSERT_NE (twoHundred.getComponent(), nullptr) << "the menu closed by itself";

    const auto target = twoHundred->getScreenBounds().getCentre();
    ASSERT_TRUE (runXdotool ("mousemove --sync " + juce::String (target.x) + " " + juce::String (target.y) + " click 1"));

    // The window becomes twice the size; the face inside keeps its window pixels.
    EXPECT_TRUE (
        settle (*window,
                [&] { return window->getPeer()->getBounds().getWidth() == 520 && window->getPeer()->getBounds().getHeight() == 1100; }))
        << window->getPeer()->getBounds().toString();
    EXPECT_EQ (window->getEditor().getLocalBounds(), juce::Rectangle<int> (0, 0, 260, 550));
    EXPECT_EQ (ZoomPreference().load(), 200);

    // The next editor opens at the chosen zoom.
    window.reset();
    window = std::make_unique<WrapperWindow> (processor);
    ASSERT_TRUE (settle (*window, [&] { return isOnScreen (*window); }));
    EXPECT_EQ (window->getPeer()->getBounds().getWidth(), 520);
    EXPECT_EQ (window->getPeer()->getBounds().getHeight(), 1100);

    window.reset();
    EXPECT_TRUE (settings.deleteFile());
}

TEST (EditorWindow, RealKeysWalkTheControlsAndEachChangeReachesTheHostAsOneGesture)
{
    KalvorenAudioProcessor processor;
    HostRecorder host (processor);
    auto editor = openWindow (processor);
    ASSERT_TRUE (settle (*editor, [&] { return isOnScreen (*editor); }));
    ASSERT_TRUE (settle (*editor, [&] { return std::abs (faderValue (*editor) - 0.5) < 1.0e-6; })) << faderValue (*editor);
    EXPECT_FALSE (editor->hasKeyboardFocus (true)) << "the window took the keyboard by itself";

    // A click below the knob panel, where there is no control, gives the face the keyboard.
    ASSERT_TRUE (runXdotool ("mousemove --sync " + screen ({ 130, 545 }) + " click 1"));
    ASSERT_TRUE (settle (*editor, [&] { return editor->hasKeyboardFocus (false); }));
    EXPECT_TRUE (host.events.empty());

    const auto focusedTitle = []
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused == nullptr ? juce::String ("<none>") : focused->getTitle();
    };

    const struct
    {
        const char* keys;
        const char* focused;
        int index;
        float expected;
    } steps[] = {
        { "Tab Tab Up Up Next", "Level", 1, 0.42f },
        { "shift+Tab space", "Enable", 0, 0.0f },
        { "Tab Tab End", "Sense", 2, 1.0f },
        { "Tab Home", "Amount", 3, 0.0f },
        { "Tab Prior Right", "Side Chain", 4, 0.11f },
        { "shift+Tab Delete", "Amount", 3, 1.0f },
        { "shift+Tab shift+Tab shift+Tab Return", "Enable", 0, 1.0f },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.keys);
        ASSERT_TRUE (runXdotool (juce::String ("key --delay 40 ") + step.keys));
        EXPECT_TRUE (
            settle (*editor, [&] { return std::abs (processor.getParameters()[step.index]->getValue() - step.expected) < 1.0e-6f; }))
            << processor.getParameters()[step.index]->getValue();
        EXPECT_EQ (focusedTitle(), step.focused);
    }

    // One gesture per key press that changed a value; every value inside one.
    int begins[5] {};
    int depth = 0;

    for (const auto& event : host.events)
    {
        if (event.kind == HostRecorder::Kind::begin)
            ++begins[event.index], ++depth;
        else if (event.kind == HostRecorder::Kind::end)
            --depth;
        else
            EXPECT_EQ (depth, 1) << "a value outside a gesture";
    }

    EXPECT_EQ (depth, 0);
    const int keysThatChanged[5] = { 2, 3, 1, 2, 2 };

    for (int index = 0; index < 5; ++index)
        EXPECT_EQ (begins[index], keysThatChanged[index]) << "parameter " << index;

    // Return on the logo opens the About window with the keyboard; Escape closes it.
    ASSERT_TRUE (runXdotool ("key --delay 40 shift+Tab Return"));
    juce::Component* about = nullptr;
    ASSERT_TRUE (settle (*editor,
                         [&] {
                             return (about = juce::Component::getCurrentlyModalComponent()) != nullptr && about->isShowing()
                                    && about->hasKeyboardFocus (true);
                         }));
    EXPECT_EQ (about->getName(), "About Kalvoren");
    ASSERT_TRUE (runXdotool ("key Escape"));
    EXPECT_TRUE (settle (*editor, [&] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));

    closeWindow (processor, editor);
}

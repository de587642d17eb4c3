#include <gtest/gtest.h>

#include "Vst2TestHost.h"
#include "editor/ZoomPreference.h"
#include "support/HostFrame.h"

#include <juce_core/juce_core.h>

namespace
{
// A busy machine (other builds, a sanitizer build of this one) can take seconds to open,
// paint and answer; every wait here ends as soon as what it waits for is there.
constexpr juce::uint32 deadlineMs = 30000;

/** Idles the host, as its event loop does, until a condition holds or the deadline passes. */
template <typename Condition>
bool idleUntil (Vst2TestHost& host, Condition condition)
{
    const auto end = juce::Time::getMillisecondCounter() + deadlineMs;

    for (;;)
    {
        host.dispatch (Vst2::effEditIdle);

        if (condition())
            return true;

        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (10);
    }
}

/** Runs xdotool, which sends real X input events, while the host keeps the plug-in's event loop going. */
bool runXdotool (Vst2TestHost& host, const juce::String& arguments)
{
    juce::ChildProcess xdotool;

    if (! xdotool.start ("xdotool " + arguments))
        return false;

    if (! idleUntil (host, [&] { return ! xdotool.isRunning(); }))
    {
        xdotool.kill();
        return false;
    }

    return xdotool.getExitCode() == 0;
}

juce::Rectangle<int> editorRect (Vst2TestHost& host)
{
    Vst2::ERect* rect = nullptr;
    host.dispatch (Vst2::effEditGetRect, 0, 0, &rect);
    return rect != nullptr ? juce::Rectangle<int> (rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top)
                           : juce::Rectangle<int>();
}

// Where the host's frame opens; the pointer is aimed relative to it.
const juce::Point<int> frameOrigin (1300, 0);

/** The plug-in's editor open in the host's frame; closed, as a host does, when the test ends. */
class OpenEditor
{
public:
    OpenEditor (Vst2TestHost& hostToUse, const HostFrame& window)
        : host (hostToUse)
    {
        opened = host.dispatch (Vst2::effEditOpen, 0, 0, window.nativeHandle()) == 1;
    }

    ~OpenEditor()
    {
        if (opened)
            host.dispatch (Vst2::effEditClose);
    }

    bool opened = false;

private:
    Vst2TestHost& host;
};
} // namespace

// The tests' settings folder is private (see Vst2EditorTest.cpp); the pointer is the X server's one.
TEST (Vst2EditorPointer, TheZoomChosenOnTheFaceAsksTheHostForTheNewSizeAndOpensTheNextEditorsAtIt)
{
    HostFrame window (560, 1140, frameOrigin.x, frameOrigin.y);

    if (! window.available())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";

    const auto settings = ZoomPreference::defaultFile();
    ASSERT_FALSE (settings.exists()) << "the tests' settings folder must start empty";

    Vst2TestHost host;
    ASSERT_NE (host.create(), nullptr);
    host.dispatch (Vst2::effOpen);
    const auto stateBefore = host.chunk();

    {
        const OpenEditor editor (host, window);
        ASSERT_TRUE (editor.opened);
        // A click before the editor is on the screen would land on the frame.
        const auto shown = window.captureOnceDrawn (260, 550, (int) deadlineMs, [&] { host.dispatch (Vst2::effEditIdle); });
        ASSERT_GT (HostFrame::distinctColours (shown), 8) << "the editor was never drawn";
        ASSERT_TRUE (window.popupWindows().empty());

        // A right-click on the face below the knob panel, where there is no control, opens the
        // menu. On a very busy machine a menu can close again at once, when it has not been
        // given the input focus in time; the user then clicks again, and so does the test.
        const auto face = frameOrigin + juce::Point<int> (130, 545);
        const auto menuShown = [&]
        {
            const auto end = juce::Time::getMillisecondCounter() + 3000;

            return idleUntil (host, [&] { return window.popupWindows().size() == 1 || juce::Time::getMillisecondCounter() > end; })
                   && window.popupWindows().size() == 1;
        };

        ASSERT_TRUE (idleUntil (
            host,
            [&]
            {
                return window.popupWindows().size() == 1
                       || (runXdotool (host, "mousemove --sync " + juce::String (face.x) + " " + juce::String (face.y) + " click 3")
                           && menuShown());
            }))
            << "no menu appeared";

        // A menu ignores clicks in its first quarter second, so that the click which opened it
        // cannot choose an item; a user's hand is no quicker. The menu is older than it has
        // been on the screen, so it takes clicks once this much has passed since it appeared.
        const auto menuReady = juce::Time::getMillisecondCounter() + 400;
        ASSERT_TRUE (idleUntil (host, [&] { return juce::Time::getMillisecondCounter() > menuReady; }));

        // Four evenly spaced items: 100 %, 150 %, 200 %, 300 %. Choose the third.
        const auto popups = window.popupWindows();
        ASSERT_EQ (popups.size(), 1u) << "the menu closed by itself";
        const auto menu = popups.front();
        const auto item = juce::Point<int> (menu.getCentreX(), menu.getY() + menu.getHeight() * 5 / 8);
        const auto resized = [&] { return host.requestedWidth == 520 && host.requestedHeight == 1100; };

        // A click that a busy machine delivered too early leaves the menu open; click again.
        EXPECT_TRUE (idleUntil (
            host,
            [&]
            {
                return resized()
                       || (window.popupWindows().size() == 1
                           && runXdotool (host, "mousemove --sync " + juce::String (item.x) + " " + juce::String (item.y) + " click 1")
                           && idleUntil (host,
                                         [&, end = juce::Time::getMillisecondCounter() + 2000]
                                         { return resized() || juce::Time::getMillisecondCounter() > end; })
                           && resized());
            }))
            << "the host was asked for " << host.requestedWidth.load() << " x " << host.requestedHeight.load();
        EXPECT_EQ (editorRect (host), juce::Rectangle<int> (0, 0, 520, 1100));
        EXPECT_EQ (ZoomPreference().load(), 200);
        EXPECT_EQ (host.chunk(), stateBefore) << "the zoom is the user's, not the project's";
    }

    // The next editor, of this instance or of a new one, opens at the chosen zoom.
    EXPECT_EQ (editorRect (host), juce::Rectangle<int> (0, 0, 520, 1100));
    EXPECT_EQ (host.close(), 1);

    Vst2TestHost another;
    ASSERT_NE (another.create(), nullptr);
    another.dispatch (Vst2::effOpen);
    EXPECT_EQ (editorRect (another), juce::Rectangle<int> (0, 0, 520, 1100));
    EXPECT_EQ (another.close(), 1);

    EXPECT_TRUE (settings.deleteFile());
}

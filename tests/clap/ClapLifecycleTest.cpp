#include <gtest/gtest.h>

#include "ClapTestHost.h"
#include "editor/ZoomPreference.h"
#include "support/HostFrame.h"
#include "support/ImageMeasures.h"
#include "support/ScopedSettingsHome.h"

#include <algorithm>
#include <thread>

// Hosts create and destroy plug-ins wherever they like (the factory is callable from any
// thread); each instance is used on the thread that made it.
TEST (ClapLifecycle, ManyInstancesMadeAndDestroyedOnTwoThreadsAtOnce)
{
    std::atomic<int> failures { 0 };
    auto work = [&failures] (int seed)
    {
        for (int round = 0; round < 12; ++round)
        {
            ClapTestHost host;

            if (! host.isRunning() || ! host.activate (48000.0 + seed, 256))
            {
                ++failures;
                continue;
            }

            juce::AudioBuffer<float> audio (4, 256);
            audio.clear();

            if (host.process (audio, 2, 2, 0, 256, { { 3, 1, 0.25 } }) != kvClapProcessContinue || host.saveState().isEmpty())
                ++failures;
        }
    };

    std::thread other (work, 1);
    work (2);
    other.join();
    EXPECT_EQ (failures, 0);
}

// Changes a host makes while the plug-in is not processing arrive through flush; the editor
// hears of them on the main thread, when the host answers the plug-in's callback request.
TEST (ClapLifecycle, FlushAppliesValuesWhileInactiveAndAsksForTheMainThread)
{
    ClapTestHost host;
    ASSERT_TRUE (host.isRunning());

    host.flush ({ { 0, 1, 0.3 }, { 0, 0, 0.4 } });
    EXPECT_NEAR (host.value (1), 0.3, 1.0e-6);
    EXPECT_EQ (host.value (0), 0.0); // the switch takes whole steps
    EXPECT_GT (host.callbackRequests, 0);
    EXPECT_TRUE (host.sentEvents.empty());

    // Unknown parameters and other kinds of event change nothing.
    host.flush ({ { 0, 1, std::nan ("") } });
    EXPECT_NEAR (host.value (1), 0.3, 1.0e-6);
    host.runMainLoop (0);
}

TEST (ClapLifecycle, TheEditorIsPlacedInTheHostsWindowAndDriven)
{
    HostFrame frame;

    if (! frame.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    // The zoom the user chose last lives in the settings; this run starts without one.
    const ScopedSettingsHome home;
    ClapTestHost host;
    ASSERT_TRUE (host.isRunning());
    const auto& plugin = host.instance();
    const auto* gui = host.extension<KvClapPluginGui> (KV_CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);

#if defined(_WIN32)
    const char* api = KV_CLAP_WINDOW_API_WIN32;
#else
    const char* api = KV_CLAP_WINDOW_API_X11;
#endif

    const char* preferred = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->getPreferredApi (&plugin, &preferred, &floating));
    EXPECT_STREQ (preferred, api);
    EXPECT_FALSE (floating);
    EXPECT_TRUE (gui->isApiSupported (&plugin, api, false));
    EXPECT_FALSE (gui->isApiSupported (&plugin, api, true));
    EXPECT_FALSE (gui->isApiSupported (&plugin, "cocoa", false));
    EXPECT_FALSE (gui->create (&plugin, "wayland", false));

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_TRUE (gui->create (&plugin, api, false));
        EXPECT_FALSE (gui->create (&plugin, api, false));

        uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->getSize (&plugin, &width, &height));
        EXPECT_EQ (width, 260u);
        EXPECT_EQ (height, 550u);
        EXPECT_FALSE (gui->canResize (&plugin));
        EXPECT_TRUE (gui->setSize (&plugin, 260, 550));
        EXPECT_FALSE (gui->setSize (&plugin, 300, 550));

        KvClapWindow window {};
        window.api = api;
#if defined(_WIN32)
        window.win32 = frame.nativeHandle();
#else
        window.x11 = (unsigned long) (uintptr_t) frame.nativeHandle();
        // The editor's event loop runs from the host's: the X connection and JUCE's queue.
        EXPECT_FALSE (host.registeredFds.empty());
        EXPECT_EQ (host.timers.size(), 1u);
#endif
        ASSERT_TRUE (gui->setParent (&plugin, &window));
        ASSERT_TRUE (gui->show (&plugin));
        EXPECT_EQ (frame.childWindows(), 1u);
        EXPECT_EQ (frame.childBounds(), juce::Rectangle<int> (0, 0, 260, 550));

        const auto shown = frame.captureOnceDrawn (260, 550, 30000, [&host] { host.runMainLoop (20); });
        EXPECT_GT (HostFrame::distinctColours (shown), 8) << "the editor drew nothing into the host's window";

        // Only the host's loop runs the editor's timers and repaints (on Linux through the
        // descriptors and timer it was given, on Windows through the thread's messages): a value
        // the host sets must reach the face. Level goes to its top and back to its default.
        const auto face = [&frame]
        {
#if defined(_WIN32)
            // Under Wine the face draws only when asked to; what it then draws is the editor's own.
            frame.redraw();
#endif
            return frame.capture (260, 550);
        };

        host.runMainLoop (1000);
        const auto settled = face();

        if (round == 0)
            HostFrame::keepScreenshot (settled, "clap-editor.png");

        const auto level = host.parameterInfo (1);
        host.flush ({ { 0, 1, level.maxValue } });
        bool redrawn = false;

        for (int wait = 0; wait < 100 && ! redrawn; ++wait)
        {
            host.runMainLoop (50);
            redrawn = ImageMeasures::meanLumaDifference (face(), settled) > 0.0;
        }

        EXPECT_TRUE (redrawn) << "the editor did not show the host's new value";
        host.flush ({ { 0, 1, level.defaultValue } });

        // The host's scale doubles the window, and the host is asked to follow.
        ASSERT_TRUE (gui->setScale (&plugin, 2.0));
        ASSERT_TRUE (gui->getSize (&plugin, &width, &height));
        EXPECT_EQ (width, 520u);
        EXPECT_EQ (height, 1100u);
        ASSERT_FALSE (host.resizeRequests.empty());
        EXPECT_EQ (host.resizeRequests.back(), std::make_pair (520u, 1100u));
        ASSERT_TRUE (gui->setScale (&plugin, 1.0));

        gui->destroy (&plugin);
        EXPECT_EQ (frame.childWindows(), 0u);
        EXPECT_TRUE (host.registeredFds.empty());
        EXPECT_TRUE (host.timers.empty());
        EXPECT_FALSE (gui->getSize (&plugin, &width, &height));
    }

    // Destroying the instance with its window open takes the window down.
    ASSERT_TRUE (gui->create (&plugin, api, false));
}

#if ! defined(_WIN32)
namespace
{
/** Creates the editor, places it in the frame and shows it. */
bool openEditorIn (const HostFrame& frame, const ClapTestHost& host)
{
    const auto& plugin = host.instance();
    const auto* gui = host.extension<KvClapPluginGui> (KV_CLAP_EXT_GUI);
    KvClapWindow window {};
    window.api = KV_CLAP_WINDOW_API_X11;
    window.x11 = (unsigned long) (uintptr_t) frame.nativeHandle();
    return gui->create (&plugin, KV_CLAP_WINDOW_API_X11, false) && gui->setParent (&plugin, &window) && gui->show (&plugin);
}
} // namespace

// Whatever scale the host sets, the window stays within what a screen can show: the host's
// scale and the user's zoom (here the largest, 300 %) together make at most four times the
// face's 260 x 550 pixels and at least a quarter of them. The editor paints at every size,
// and the size the host reads, the size it may adjust to and the size it is asked for agree.
TEST (ClapLifecycle, TheEditorsWindowStaysWithinAScreenWhateverScaleTheHostSets)
{
    HostFrame frame;

    if (! frame.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    const ScopedSettingsHome home;
    ASSERT_TRUE (ZoomPreference().save (300));
    ClapTestHost host;
    ASSERT_TRUE (host.isRunning());
    const auto& plugin = host.instance();
    const auto* gui = host.extension<KvClapPluginGui> (KV_CLAP_EXT_GUI);
    ASSERT_TRUE (openEditorIn (frame, host));

    // The window at the host's scale of 1 (the zoom alone, 300 %) is the measure: a display
    // whose own scale the framework applies changes every size alike.
    ASSERT_TRUE (gui->setScale (&plugin, 1.0));
    host.runMainLoop (300);
    uint32_t zoomedWidth = 0, zoomedHeight = 0;
    ASSERT_TRUE (gui->getSize (&plugin, &zoomedWidth, &zoomedHeight));

    for (const double scale : { 21.0, 64.0, 1.0, 100.0, 1.0e7, 1.0e300, 0.1, 1.0e-300, 0.01 })
    {
        SCOPED_TRACE (scale);
        ASSERT_TRUE (gui->setScale (&plugin, scale));
        host.runMainLoop (300);

        const auto relative = std::clamp (scale * 3.0, 0.25, 4.0) / 3.0;
        uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->getSize (&plugin, &width, &height));
        EXPECT_NEAR (width, zoomedWidth * relative, 1.0);
        EXPECT_NEAR (height, zoomedHeight * relative, 1.0);
        EXPECT_LE (width, 1040u);
        EXPECT_LE (height, 2200u);

        uint32_t adjustedWidth = width + 100, adjustedHeight = height / 2;
        ASSERT_TRUE (gui->adjustSize (&plugin, &adjustedWidth, &adjustedHeight));
        EXPECT_EQ (std::make_pair (adjustedWidth, adjustedHeight), std::make_pair (width, height));
        EXPECT_TRUE (gui->setSize (&plugin, width, height));
        ASSERT_FALSE (host.resizeRequests.empty());
        EXPECT_EQ (host.resizeRequests.back(), std::make_pair (width, height));
    }

    gui->destroy (&plugin);
}

// A click on the editor's power switch is the user's change: the host hears it as a gesture
// around the new value, through the flush it is asked for while the plug-in is not processing.
TEST (ClapLifecycle, TheEditorsChangesReachTheHostAsAGestureAndAValue)
{
    const juce::Point<int> origin (100, 100);
    HostFrame frame (260, 550, origin.x, origin.y);

    if (! frame.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    const ScopedSettingsHome home;
    ClapTestHost host;
    ASSERT_TRUE (host.isRunning());
    const auto& plugin = host.instance();
    const auto* gui = host.extension<KvClapPluginGui> (KV_CLAP_EXT_GUI);
    ASSERT_TRUE (openEditorIn (frame, host));
    frame.captureOnceDrawn (260, 550, 30000, [&host] { host.runMainLoop (20); });
    host.runMainLoop (300);

    // A busy machine may drop the first click before the window takes pointer events: click
    // again only when no request came within seconds of the last click, so that one click, and
    // one gesture, reaches the host.
    const auto power = origin + juce::Point<int> (46, 36);
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;

    while (host.flushRequests == 0 && juce::Time::getMillisecondCounter() < deadline)
    {
        juce::ChildProcess xdotool;
        ASSERT_TRUE (xdotool.start ("xdotool mousemove --sync " + juce::String (power.x) + " " + juce::String (power.y) + " click 1"));
        const auto settle = juce::Time::getMillisecondCounter() + 5000;

        while ((xdotool.isRunning() || host.flushRequests == 0) && juce::Time::getMillisecondCounter() < settle)
            host.runMainLoop (20);
    }

    ASSERT_GT (host.flushRequests, 0) << "the host was not asked to flush";
    host.flush ({});

    const auto enable = host.parameterInfo (0).id;
    ASSERT_EQ (host.sentEvents.size(), 3u);
    const auto& begin = *reinterpret_cast<const KvClapEventParamGesture*> (host.sentEvents[0].data());
    const auto& value = *reinterpret_cast<const KvClapEventParamValue*> (host.sentEvents[1].data());
    const auto& end = *reinterpret_cast<const KvClapEventParamGesture*> (host.sentEvents[2].data());
    EXPECT_EQ (begin.header.type, kvClapEventParamGestureBegin);
    EXPECT_EQ (begin.paramId, enable);
    EXPECT_EQ (value.header.type, kvClapEventParamValue);
    EXPECT_EQ (value.header.size, sizeof (KvClapEventParamValue));
    EXPECT_EQ (value.paramId, enable);
    EXPECT_EQ (value.value, 0.0);
    EXPECT_EQ (end.header.type, kvClapEventParamGestureEnd);
    EXPECT_EQ (end.paramId, enable);
    EXPECT_EQ (host.value (0), 0.0);

    // Sent once: the next flush has nothing more.
    host.flush ({});
    EXPECT_TRUE (host.sentEvents.empty());
    gui->destroy (&plugin);
}
#endif

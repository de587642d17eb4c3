#include <gtest/gtest.h>

#include "AaxTestHost.h"
#include "support/HostFrame.h"

namespace
{
struct CountingServices final : KvAaxHostServices
{
    void retain() override { ++references; }
    void release() override { --references; }
    int references = 0;
};

struct GuiDeleter
{
    void operator() (KvAaxEffectGui* gui) const { gui->release(); }
};

using GuiPointer = std::unique_ptr<KvAaxEffectGui, GuiDeleter>;

} // namespace

TEST (AaxLifecycle, HoldsTheHostServicesFromStartupToShutdown)
{
    const auto* module = AaxTestModule::get();
    ASSERT_NE (module, nullptr);
    CountingServices first, second;

    ASSERT_EQ (module->startup (&first), kvAaxOk);
    EXPECT_EQ (first.references, 1);

    // A repeated startup swaps the services object instead of leaking the first.
    ASSERT_EQ (module->startup (&second), kvAaxOk);
    EXPECT_EQ (first.references, 0);
    EXPECT_EQ (second.references, 1);

    ASSERT_EQ (module->shutdown (nullptr), kvAaxOk);
    EXPECT_EQ (second.references, 0);

    // Out of order: shutdown without startup, and startup without services.
    EXPECT_EQ (module->shutdown (nullptr), kvAaxOk);
    EXPECT_EQ (module->startup (nullptr), kvAaxOk);
    EXPECT_EQ (module->shutdown (nullptr), kvAaxOk);
}

TEST (AaxLifecycle, CountsLiveObjectsThroughAWholeSession)
{
    AaxTestHost host;
    ASSERT_EQ (host.registerPlugin(), kvAaxOk);
    EXPECT_EQ (host.module->canUnloadNow (nullptr), 0);

    auto& first = host.createInstance();
    auto& second = host.createInstance (kvAaxStemMono);
    EXPECT_EQ (host.module->canUnloadNow (nullptr), 2);

    {
        GuiPointer gui (host.effect()->createGui());
        ASSERT_NE (gui, nullptr);
        EXPECT_EQ (host.module->canUnloadNow (nullptr), 3);

        ASSERT_EQ (gui->attach (first.parameters), kvAaxOk);
        ASSERT_EQ (gui->openView (nullptr), kvAaxOk);

        KvAaxViewSize size {};
        ASSERT_EQ (gui->viewSize (&size), kvAaxOk);
        EXPECT_EQ (size.width, 260.0f);
        EXPECT_EQ (size.height, 550.0f);

        // Opening again keeps the one editor; closing and reopening makes a new one.
        EXPECT_EQ (gui->openView (nullptr), kvAaxOk);
        EXPECT_EQ (gui->closeView(), kvAaxOk);
        EXPECT_EQ (gui->viewSize (&size), kvAaxErrorNotInitialised);
        EXPECT_EQ (gui->openView (nullptr), kvAaxOk);
    }

    EXPECT_EQ (host.module->canUnloadNow (nullptr), 2);
    host.releaseInstance (second);
    host.releaseInstance (first);
    EXPECT_EQ (host.module->canUnloadNow (nullptr), 0);
}

TEST (AaxLifecycle, TheGuiSurvivesHostMistakes)
{
    AaxTestHost host;
    auto& instance = host.createInstance();
    auto& other = host.createInstance();

    GuiPointer gui (host.effect()->createGui());
    ASSERT_NE (gui, nullptr);
    KvAaxViewSize size {};

    EXPECT_EQ (gui->openView (nullptr), kvAaxErrorNotInitialised);
    EXPECT_EQ (gui->viewSize (&size), kvAaxErrorNotInitialised);
    EXPECT_EQ (gui->attach (nullptr), kvAaxErrorNullObject);
    EXPECT_EQ (gui->closeView(), kvAaxOk);

    ASSERT_EQ (gui->attach (instance.parameters), kvAaxOk);
    EXPECT_EQ (gui->attach (instance.parameters), kvAaxOk);
    EXPECT_EQ (gui->attach (other.parameters), kvAaxErrorNotInitialised);
    EXPECT_EQ (gui->viewSize (nullptr), kvAaxErrorNullObject);

    // A second window for the same instance is refused.
    GuiPointer secondGui (host.effect()->createGui());
    EXPECT_EQ (secondGui->attach (instance.parameters), kvAaxErrorNotInitialised);

    ASSERT_EQ (gui->openView (nullptr), kvAaxOk);

    // The instance goes first, with its window open: the window lets go of it.
    host.releaseInstance (instance);
    EXPECT_EQ (gui->viewSize (&size), kvAaxErrorNotInitialised);
    EXPECT_EQ (gui->openView (nullptr), kvAaxErrorNotInitialised);

    // And may then show another instance.
    EXPECT_EQ (gui->attach (other.parameters), kvAaxOk);
    EXPECT_EQ (gui->openView (nullptr), kvAaxOk);
}

TEST (AaxLifecycle, NotificationsTheProcessorDoesNotUseAreAccepted)
{
    AaxTestHost host;
    auto& instance = host.createInstance();
    auto& plugin = *instance.parameters;
    const char name[] = "Lead Vocal";

    EXPECT_EQ (plugin.notify (kvAaxNotifyTrackNameChanged, name, sizeof (name) - 1), kvAaxOk);
    EXPECT_EQ (plugin.notify (kvAaxNotifyTrackNameChanged, nullptr, 0), kvAaxOk);
    EXPECT_EQ (plugin.notify (kvAaxNotifyTrackNameChanged, nullptr, 12), kvAaxErrorNullObject);
    EXPECT_EQ (plugin.notify (kvAaxNotifyOfflinePassStarting, nullptr, 0), kvAaxOk);
    EXPECT_EQ (plugin.notify (kvAaxNotifyOfflinePassEnded, nullptr, 0), kvAaxOk);
    EXPECT_EQ (plugin.notify (0x12345678u, nullptr, 0), kvAaxOk);

    // Disconnecting what was never connected changes nothing.
    EXPECT_EQ (plugin.notify (kvAaxNotifySideChainDisconnected, nullptr, 0), kvAaxOk);
}

TEST (AaxLifecycle, TheEditorIsPlacedInTheHostsWindow)
{
    HostFrame frame;

    if (! frame.available())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";

    AaxTestHost host;
    auto& instance = host.createInstance();
    GuiPointer gui (host.effect()->createGui());
    ASSERT_EQ (gui->attach (instance.parameters), kvAaxOk);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_EQ (gui->openView (frame.nativeHandle()), kvAaxOk);
        EXPECT_EQ (frame.childWindows(), 1u);
        EXPECT_EQ (frame.childBounds(), juce::Rectangle<int> (0, 0, 260, 550));

        KvAaxViewSize size {};
        ASSERT_EQ (gui->viewSize (&size), kvAaxOk);
        EXPECT_EQ (size.width, 260.0f);
        EXPECT_EQ (size.height, 550.0f);

#if defined(_WIN32)
        // An AAX host paints its plug-ins' views from the system's message loop, which the
        // frame runs here; the Linux build of the layer has no such loop to paint from.
        const auto shown = frame.captureOnceDrawn (260, 550, 30000);
        EXPECT_GT (HostFrame::distinctColours (shown), 8) << "the editor drew nothing into the host's window";

        if (round == 0)
            HostFrame::keepScreenshot (shown, "aax-editor.png");
#endif

        ASSERT_EQ (gui->closeView(), kvAaxOk);
        EXPECT_EQ (frame.childWindows(), 0u);
    }

    // Releasing the GUI with its view open takes the view down.
    ASSERT_EQ (gui->openView (frame.nativeHandle()), kvAaxOk);
    gui.reset();
    EXPECT_EQ (frame.childWindows(), 0u);
}

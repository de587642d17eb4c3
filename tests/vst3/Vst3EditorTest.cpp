/*
 * Checks the editor as a host embeds it: the view is created from the edit controller, attached to
 * a HostFrame window, drawn, captured and then removed and released. The fixed 260 by 550 size is
 * checked both before and after attaching. The whole cycle runs twice, so a second editor must
 * open cleanly after the first has closed.
 */
#include <gtest/gtest.h>

#include "Vst3TestHost.h"
#include "support/HostFrame.h"

#include <pluginterfaces/gui/iplugview.h>

using namespace Steinberg;

namespace
{
// ASSERT_EQ inside a void helper returns only from this helper, so a failed getSize skips the size
// checks while the caller's test carries on.
void expectFixedSize (IPlugView& view)
{
    ViewRect size;
    ASSERT_EQ (view.getSize (&size), kResultOk);
    EXPECT_EQ (size.left, 0);
    EXPECT_EQ (size.top, 0);
    EXPECT_EQ (size.getWidth(), 260);
    EXPECT_EQ (size.getHeight(), 550);
}
} // namespace

// The view goes into a child window of the host's, as a DAW embeds it (an HWND on Windows).
TEST (Vst3Editor, OpensInsideTheHostWindowAtItsFixedSizeAndCloses)
{
    HostFrame window;

    if (! window.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    Vst3TestHost host;
    ASSERT_TRUE (host.isRunning());

    // The second round shows that closing one view leaves no child window behind and that the
    // controller can still make another view.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        auto* view = host.editController().createView (Vst::ViewType::kEditor);
        ASSERT_NE (view, nullptr);
        EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeHWND), kResultTrue);
        EXPECT_EQ (view->canResize(), kResultFalse);
        expectFixedSize (*view);

        ASSERT_EQ (view->attached (window.nativeHandle(), kPlatformTypeHWND), kResultTrue);
        // Pending events are handled before the child windows are counted, and again after
        // removed(), so each count reflects the attach or the detach.
        window.runEvents (100);
        EXPECT_EQ (window.childWindows(), 1u);
        EXPECT_EQ (window.childBounds(), juce::Rectangle<int> (0, 0, 260, 550));
        expectFixedSize (*view);

        const auto shown = window.captureOnceDrawn (260, 550, 30000);
        EXPECT_GT (HostFrame::distinctColours (shown), 8) << "the editor drew nothing into the host's window";

        if (round == 0)
            HostFrame::keepScreenshot (shown, "vst3-editor.png");

        EXPECT_EQ (view->removed(), kResultTrue);
        window.runEvents (100);
        EXPECT_EQ (window.childWindows(), 0u);
        view->release();
    }
}

#include <gtest/gtest.h>

#include "Vst2TestHost.h"
#include "support/HostFrame.h"

namespace
{
void idle (Vst2TestHost& host)
{
    for (int i = 0; i < 10; ++i)
        host.dispatch (Vst2::effEditIdle);
}

void expectFixedSize (Vst2TestHost& host)
{
    Vst2::ERect* rect = nullptr;
    EXPECT_NE (host.dispatch (Vst2::effEditGetRect, 0, 0, &rect), 0);
    ASSERT_NE (rect, nullptr);
    EXPECT_EQ (rect->top, 0);
    EXPECT_EQ (rect->left, 0);
    EXPECT_EQ (rect->bottom, 550);
    EXPECT_EQ (rect->right, 260);
}
} // namespace

TEST (Vst2Editor, OpensInsideTheHostWindowAtItsFixedSizeAndCloses)
{
    HostFrame window;

    if (! window.available())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";

    Vst2TestHost host;
    ASSERT_NE (host.create(), nullptr);
    host.dispatch (Vst2::effOpen);
    expectFixedSize (host);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_EQ (host.dispatch (Vst2::effEditOpen, 0, 0, window.nativeHandle()), 1);
        idle (host);
        EXPECT_EQ (window.childWindows(), 1u);
        EXPECT_EQ (window.childBounds(), juce::Rectangle<int> (0, 0, 260, 550));
        expectFixedSize (host);

        const auto shown = window.captureOnceDrawn (260, 550, 5000, [&]
                                                    { host.dispatch (Vst2::effEditIdle); });
        EXPECT_GT (HostFrame::distinctColours (shown), 8) << "the editor drew nothing into the host's window";

        if (round == 0)
            HostFrame::keepScreenshot (shown, "vst2-editor.png");

        host.dispatch (Vst2::effEditClose);
        idle (host);
        EXPECT_EQ (window.childWindows(), 0u);
    }

    EXPECT_EQ (host.close(), 1);
}

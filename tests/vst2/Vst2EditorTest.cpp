#include <gtest/gtest.h>

#include "Vst2TestHost.h"
#include "support/HostFrame.h"
#include "support/ImageMeasures.h"
#include "support/ScopedSettingsHome.h"

#include <memory>

namespace
{
// The zoom the editor remembers for the user goes to a private folder during these tests.
class PrivateSettingsFolder : public testing::Environment
{
public:
    void SetUp() override { home = std::make_unique<ScopedSettingsHome>(); }
    void TearDown() override { home.reset(); }

private:
    std::unique_ptr<ScopedSettingsHome> home;
};

[[maybe_unused]] testing::Environment* const privateSettingsFolder = testing::AddGlobalTestEnvironment (new PrivateSettingsFolder);

void idle (Vst2TestHost& host)
{
    for (int i = 0; i < 10; ++i)
        host.dispatch (Vst2::effEditIdle);
}

/** The editor's rectangle as effEditGetRect reports it. */
juce::Rectangle<int> editorRect (Vst2TestHost& host)
{
    Vst2::ERect* rect = nullptr;
    EXPECT_NE (host.dispatch (Vst2::effEditGetRect, 0, 0, &rect), 0);

    if (rect == nullptr)
        return {};

    return { rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top };
}

void expectFixedSize (Vst2TestHost& host) { EXPECT_EQ (editorRect (host), juce::Rectangle<int> (0, 0, 260, 550)); }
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

        const auto shown = window.captureOnceDrawn (260, 550, 30000, [&] { host.dispatch (Vst2::effEditIdle); });
        EXPECT_GT (HostFrame::distinctColours (shown), 8) << "the editor drew nothing into the host's window";

        if (round == 0)
            HostFrame::keepScreenshot (shown, "vst2-editor.png");

        host.dispatch (Vst2::effEditClose);
        idle (host);
        EXPECT_EQ (window.childWindows(), 0u);
    }

    EXPECT_EQ (host.close(), 1);
}

// On Windows the framework takes the scale from the DPI of the host's window once the editor
// opens, whatever the host sent before; there the window's DPI is the host's word.
#if ! defined(_WIN32)
namespace
{
/** The vendor-specific call with which hosts such as REAPER and Bitwig tell a plug-in the display scale. */
Vst2::VstIntPtr sendDisplayScale (Vst2TestHost& host, float scale)
{
    return host.dispatch (Vst2::effVendorSpecific,
                          (Vst2::VstInt32) juce::ByteOrder::bigEndianInt ("PreS"),
                          (Vst2::VstIntPtr) juce::ByteOrder::bigEndianInt ("AeCs"),
                          nullptr,
                          scale);
}
} // namespace

TEST (Vst2Editor, AHostScaleOfTwoDoublesTheWindowAndDrawsTheFaceFromTheFinerArtwork)
{
    HostFrame window (560, 1140);

    if (! window.available())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";

    Vst2TestHost host;
    ASSERT_NE (host.create(), nullptr);
    host.dispatch (Vst2::effOpen);

    EXPECT_EQ (sendDisplayScale (host, 2.0f), 1);
    EXPECT_EQ (editorRect (host), juce::Rectangle<int> (0, 0, 520, 1100));

    ASSERT_EQ (host.dispatch (Vst2::effEditOpen, 0, 0, window.nativeHandle()), 1);
    idle (host);
    EXPECT_EQ (window.childBounds(), juce::Rectangle<int> (0, 0, 520, 1100));
    EXPECT_EQ (editorRect (host), juce::Rectangle<int> (0, 0, 520, 1100));

    const auto shown = window.captureOnceDrawn (520, 1100, 30000, [&] { host.dispatch (Vst2::effEditIdle); });
    HostFrame::keepScreenshot (shown, "vst2-editor-200.png");
    EXPECT_GT (HostFrame::distinctColours (shown), 8) << "the editor drew nothing into the host's window";

    // Crisp: detail inside each 2 x 2 block, where a face enlarged from 100 % has none.
    const auto detail = ImageMeasures::detailWithinWindowPixels (shown, 2);
    std::cout << "VST2 editor at 200 %: detail within window pixels " << detail << std::endl;
    EXPECT_GT (detail, 2.0);

    // A host that moves the window to a 100 % screen gets the plain size back.
    EXPECT_EQ (sendDisplayScale (host, 1.0f), 1);
    idle (host);
    EXPECT_EQ (host.requestedWidth.load(), 260);
    EXPECT_EQ (host.requestedHeight.load(), 550);
    expectFixedSize (host);

    host.dispatch (Vst2::effEditClose);
    idle (host);
    EXPECT_EQ (host.close(), 1);
}
#endif

/*
 * Opens the plug-in's editor in a host window, then reads its UI Automation tree on a second
 * thread as a screen reader would. Meanwhile the test thread keeps pumping the window's messages
 * and idling the editor. The tree is written to a report and to standard output. The element that
 * holds "Enable" must carry the plug-in's name and have exactly eight children with the expected
 * names and control types, in order.
 */
#include <gtest/gtest.h>

#include "UiaClient.h"
#include "Vst2TestHost.h"
#include "support/HostFrame.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <thread>

namespace
{
/** Leaves the tree as a screen reader finds it beside the screenshots, for a person to read. */
void keepReport (const std::wstring& text)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("KALVOREN_SCREENSHOT_DIR", {});

    // Nothing is written when the variable is unset or empty.
    if (folder.isNotEmpty())
        juce::File (folder).getChildFile ("uia-tree.txt").replaceWithText (juce::String (text.c_str()));
}
} // namespace

TEST (Vst2EditorAccessibility, UiAutomationFindsEveryControlByNameAndControlType)
{
    HostFrame window;

    if (! window.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    Vst2TestHost host;
    ASSERT_NE (host.create(), nullptr);
    host.dispatch (Vst2::effOpen);
    ASSERT_EQ (host.dispatch (Vst2::effEditOpen, 0, 0, window.nativeHandle()), 1);
    // Waits up to 5000 ms for the 260 x 550 editor to be drawn, so the tree is read from a face
    // that is already on the screen.
    window.captureOnceDrawn (260, 550, 5000, [&]
                             { host.dispatch (Vst2::effEditIdle); });

    // The editor's window is the host window's first child, and the tree is read from it rather
    // than from the frame.
    auto* editorWindow = GetWindow ((HWND) window.nativeHandle(), GW_CHILD);
    ASSERT_NE (editorWindow, nullptr);

    // A screen reader asks from another thread (another process, in fact) while the window's
    // thread runs its message loop, through which the automation core reaches the editor.
    UiaClient::Tree tree;
    // Atomic, because the reader thread sets it while this thread polls it.
    std::atomic<bool> done { false };
    std::thread reader ([&]
                        {
                            // COM must be initialised on the reader thread itself. A multithreaded
                            // apartment does not need a message loop on that thread.
                            CoInitializeEx (nullptr, COINIT_MULTITHREADED);
                            tree = UiaClient::read (editorWindow);
                            CoUninitialize();
                            done = true; });

    // At most 3000 slices of 20 ms. Each slice runs the window's events so the core's cross-thread
    // requests to the editor are answered; without this the reader would wait forever.
    for (int waited = 0; ! done && waited < 60000; waited += 20)
    {
        window.runEvents (20);
        host.dispatch (Vst2::effEditIdle);
    }

    if (! done)
    {
        // The reader is stuck inside the automation core, which no test can call off.
        std::cerr << "UI Automation did not answer within a minute" << std::endl;
        // Ends the process at once. A still-joinable std::thread cannot be destroyed without
        // terminating, and the reader cannot be stopped.
        std::_Exit (1);
    }

    reader.join();
    ASSERT_TRUE (tree.error.empty()) << tree.error;
    const auto report = UiaClient::describe (tree.root);
    keepReport (report);
    std::wcout << report;

    const auto* face = UiaClient::findParentOf (tree.root, L"Enable");
    ASSERT_NE (face, nullptr) << "no element named Enable";
    EXPECT_EQ (face->name, L"Kalvoren");

    const struct
    {
        const wchar_t* name;
        int controlType;
    } expected[] = {
        { L"Enable", UiaClient::checkBox },
        { L"Output left", UiaClient::progressBar },
        { L"Output right", UiaClient::progressBar },
        { L"Level", UiaClient::slider },
        { L"Sense", UiaClient::slider },
        { L"Amount", UiaClient::slider },
        { L"Side Chain", UiaClient::slider },
        { L"About Kalvoren", UiaClient::button },
    };

    // An assertion, so that the indexed loop below never reads past the children.
    ASSERT_EQ (face->children.size(), std::size (expected));

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        SCOPED_TRACE (juce::String (expected[i].name));
        EXPECT_EQ (face->children[i].name, expected[i].name);
        EXPECT_EQ (face->children[i].controlType, expected[i].controlType);
        // Every expected child except the progress bars must carry help text.
        EXPECT_FALSE (face->children[i].helpText.empty() && expected[i].controlType != UiaClient::progressBar);
    }

    host.dispatch (Vst2::effEditClose);
    EXPECT_EQ (host.close(), 1);
}

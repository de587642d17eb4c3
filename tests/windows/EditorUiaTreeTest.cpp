#include <gtest/gtest.h>

#include "HangGuard.h"
#include "support/HostFrame.h"
#include "vst2/Vst2TestHost.h"

#include <windows.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <iterator>
#include <vector>

namespace
{
/** One line of the reader's answer: an element, how deep it sits, its control type, name and help text. */
struct Element
{
    int depth = 0;
    juce::String controlType, name, helpText;
};

std::vector<Element> parseTree (const juce::String& output)
{
    std::vector<Element> elements;

    for (const auto& line : juce::StringArray::fromLines (output))
    {
        const auto name = line.fromFirstOccurrenceOf ("\t", false, false);

        if (! name.containsChar ('\t'))
            continue; // not an element: a message of Wine's on the reader's error output

        const auto typed = line.upToFirstOccurrenceOf ("\t", false, false);
        const auto depth = (typed.length() - typed.trimStart().length()) / 2;
        elements.push_back (
            { depth, typed.trimStart(), name.upToFirstOccurrenceOf ("\t", false, false), name.fromFirstOccurrenceOf ("\t", false, false) });
    }

    return elements;
}

/** The elements directly under the parent of the first element with this name; empty if there is none. */
std::vector<Element> siblingsOf (const std::vector<Element>& tree, const juce::String& name)
{
    const auto found = std::find_if (tree.begin(), tree.end(), [&] (const Element& e) { return e.name == name; });

    if (found == tree.end())
        return {};

    const auto depth = found->depth;
    const auto first =
        std::find_if (std::make_reverse_iterator (found), tree.rend(), [&] (const Element& e) { return e.depth < depth; }).base();
    const auto last = std::find_if (found, tree.end(), [&] (const Element& e) { return e.depth < depth; });

    std::vector<Element> siblings;
    std::copy_if (first, last, std::back_inserter (siblings), [&] (const Element& e) { return e.depth == depth; });
    return siblings;
}

/** Leaves the tree as a screen reader finds it beside the screenshots, for a person to read. */
void keepReport (const juce::String& text)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("KALVOREN_SCREENSHOT_DIR", {});

    if (folder.isNotEmpty())
        juce::File (folder).getChildFile ("uia-tree.txt").replaceWithText (text);
}
} // namespace

// A screen reader reads the editor from a process of its own through Windows' automation core,
// which calls the editor's providers through COM while the host's thread runs its message loop.
TEST (EditorUiAutomation, AReaderInAnotherProcessFindsEveryControlByNameAndControlType)
{
    // JUCE asks the core to call its providers on the window's thread (COM threading). Wine 8's
    // core, when the window's thread is a single-threaded apartment, blocks that thread on its
    // provider thread while the provider thread calls back into it for each child element, and
    // both wait for ever. In the multithreaded apartment the calls need no marshalling (the
    // providers then answer on the core's threads; here they are only read). Like a host, this
    // thread chooses its apartment before the plug-in's framework initialises COM on it.
    ASSERT_EQ (CoInitializeEx (nullptr, COINIT_MULTITHREADED), S_OK) << "this thread was already in another apartment";

    HostFrame window;

    if (! window.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    Vst2TestHost host;
    ASSERT_NE (host.create(), nullptr);
    host.dispatch (Vst2::effOpen);
    ASSERT_EQ (host.dispatch (Vst2::effEditOpen, 0, 0, window.nativeHandle()), 1);
    window.captureOnceDrawn (260, 550, 30000, [&] { host.dispatch (Vst2::effEditIdle); });

    const auto editorWindow = GetWindow (static_cast<HWND> (window.nativeHandle()), GW_CHILD);
    ASSERT_NE (editorWindow, nullptr);

    juce::ChildProcess reader;
    ASSERT_TRUE (reader.start (juce::StringArray { KALVOREN_UIA_TREE_READER, juce::String ((juce::pointer_sized_int) editorWindow) }));

    {
        // Should the core ever block this thread, the loop below could not end the reader itself.
        const HangGuard guard (std::chrono::seconds (120),
                               "the UI Automation reader and the editor's message loop",
                               [&] { reader.kill(); });

        const auto deadline = juce::Time::getMillisecondCounter() + 60000;

        while (reader.isRunning() && juce::Time::getMillisecondCounter() < deadline)
        {
            window.runEvents (20);
            host.dispatch (Vst2::effEditIdle);
        }
    }

    if (reader.isRunning())
    {
        reader.kill();
        FAIL() << "the UI Automation reader did not finish within a minute";
    }

    const auto output = reader.readAllProcessOutput();
    std::cout << output << std::endl;
    keepReport (output);
    ASSERT_EQ (reader.getExitCode(), 0u) << output;

    const auto tree = parseTree (output);
    ASSERT_FALSE (tree.empty());
    EXPECT_EQ (tree.front().name, "Kalvoren");

    // The face's elements, in the order the editor gives them (the order of Tab, with the meters
    // in their place on the face); the update notice is hidden while no update is known.
    const struct
    {
        const char* name;
        const char* controlType;
    } expected[] = {
        { "Enable", "CheckBox" }, { "Output left", "ProgressBar" }, { "Output right", "ProgressBar" }, { "Level", "Slider" },
        { "Sense", "Slider" },    { "Amount", "Slider" },           { "Side Chain", "Slider" },        { "About Kalvoren", "Button" },
    };

    const auto face = siblingsOf (tree, "Enable");
    ASSERT_EQ (face.size(), std::size (expected));

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (face[i].name, expected[i].name);
        EXPECT_EQ (face[i].controlType, expected[i].controlType);

        if (face[i].controlType != "ProgressBar")
        {
            EXPECT_TRUE (face[i].helpText.isNotEmpty());
        }
    }

    host.dispatch (Vst2::effEditClose);
    EXPECT_EQ (host.close(), 1);
}

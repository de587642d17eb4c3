/*
 * Tests where PluginLocator looks for Kalvoren.so and which place wins, with HOME and VST_PATH
 * pointed into a scratch folder for the length of each test. getCandidates gives the ordered
 * search list. findDefault gives the first candidate that holds the file, or the user's folder
 * when none does. diagnoseLoadFailure gives the reason a path cannot be loaded.
 */
#include "PluginLocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
/** Sets an environment variable for one test and puts the old value back afterwards. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* nameToSet, const juce::String& value)
        : name (nameToSet)
    {
        // The old value is copied into a string before setenv runs, because setenv may reuse the
        // storage that getenv's pointer refers to.
        if (const char* old = std::getenv (name))
            previous = old;

        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironment()
    {
        // A variable that was unset before the test is unset again, not left empty.
        if (previous.has_value())
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

/** A scratch home and plug-in folders; no Kalvoren.so lies beside the test program itself. */
class PluginLocation : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (root.createDirectory().wasOk());
        // Candidate 0 lies beside the test program, so a real file there would win every search
        // below.
        ASSERT_FALSE (PluginLocator::getCandidates()[0].exists()) << "a Kalvoren.so beside the test program";
    }

    void TearDown() override { root.deleteRecursively(); }

    juce::File place (const juce::String& folder) const
    {
        const auto plugin = root.getChildFile (folder).getChildFile ("Kalvoren.so");
        // create also makes any missing parent folders, and an empty file is enough for these
        // searches.
        EXPECT_TRUE (plugin.create().wasOk());
        return plugin;
    }

    const juce::File root = juce::File::createTempFile ("kalvoren-locator");
};
} // namespace

TEST_F (PluginLocation, SearchesBesideTheProgramThenItsPrefixThenVstPathThenTheStandardFolders)
{
    const ScopedEnvironment home ("HOME", root.getChildFile ("home").getFullPathName());
    // The doubled colon leaves an empty entry; the expected list shows that it is skipped.
    const ScopedEnvironment vstPath ("VST_PATH",
                                     root.getChildFile ("a").getFullPathName() + "::" + root.getChildFile ("b").getFullPathName());
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    // The search order is: beside the program, its ../lib/vst, each VST_PATH folder in order,
    // ~/.vst, then /usr/local/lib/vst and /usr/lib/vst.
    const juce::Array<juce::File> expected {
        program.getChildFile ("Kalvoren.so"),        program.getChildFile ("../lib/vst/Kalvoren.so"),
        root.getChildFile ("a/Kalvoren.so"),         root.getChildFile ("b/Kalvoren.so"),
        root.getChildFile ("home/.vst/Kalvoren.so"), juce::File ("/usr/local/lib/vst/Kalvoren.so"),
        juce::File ("/usr/lib/vst/Kalvoren.so"),
    };
    EXPECT_EQ (PluginLocator::getCandidates(), expected);
}

TEST_F (PluginLocation, TheFirstPlaceThatHoldsThePlugInWins)
{
    const struct
    {
        const char* name;
        juce::StringArray placed;
        const char* expected;
    } cases[] = {
        { "VST_PATH, second folder", { "b" }, "b" },
        { "VST_PATH before the user's folder", { "home/.vst", "b", "a" }, "a" },
        { "the user's folder", { "home/.vst" }, "home/.vst" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets a fresh root, so no plug-in placed by an earlier case can be found.
        root.deleteRecursively();
        ASSERT_TRUE (root.createDirectory().wasOk());
        const ScopedEnvironment home ("HOME", root.getChildFile ("home").getFullPathName());
        const ScopedEnvironment vstPath ("VST_PATH",
                                         root.getChildFile ("a").getFullPathName() + ":" + root.getChildFile ("b").getFullPathName());

        for (const auto& folder : c.placed)
            place (folder);

        EXPECT_EQ (PluginLocator::findDefault(), root.getChildFile (c.expected).getChildFile ("Kalvoren.so"));
    }
}

TEST_F (PluginLocation, NothingFoundPointsToPluginOption)
{
    const ScopedEnvironment home ("HOME", root.getFullPathName());
    const ScopedEnvironment vstPath ("VST_PATH", "");

    // A plug-in already installed on this machine would be found first, so the test cannot run
    // there.
    for (const auto& candidate : PluginLocator::getCandidates())
        if (candidate.existsAsFile())
            GTEST_SKIP() << "this machine has " << candidate.getFullPathName();

    const auto plugin = PluginLocator::findDefault();
    // Even when nothing is found, the path in the user's folder under HOME is returned.
    EXPECT_EQ (plugin, root.getChildFile (".vst/Kalvoren.so"));

    const auto reason = PluginLocator::diagnoseLoadFailure (plugin);
    EXPECT_TRUE (reason.startsWith ("no such file")) << reason;
    EXPECT_TRUE (reason.contains ("--plugin")) << reason;
    // For any other missing path the reason is exactly this, without the hint to --plugin.
    EXPECT_EQ (PluginLocator::diagnoseLoadFailure (root.getChildFile ("absent.so")), "no such file");
}

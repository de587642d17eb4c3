#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
struct Module
{
    const char* name;
    const char* path;
    const char* versionScript;
};

void PrintTo (const Module& module, std::ostream* out) { *out << module.name; }

/** The names a version script makes global. */
juce::StringArray globalNames (const juce::File& versionScript)
{
    const auto text = versionScript.loadFileAsString();
    const auto section = text.fromFirstOccurrenceOf ("global:", false, false).upToFirstOccurrenceOf ("local:", false, false);
    juce::StringArray names;

    for (const auto& entry : juce::StringArray::fromTokens (section, ";", {}))
        if (entry.trim().isNotEmpty())
            names.add (entry.trim());

    names.sort (false);
    return names;
}

/** The symbols a shared object defines in its dynamic symbol table, as binutils' nm lists them. */
juce::StringArray definedDynamicSymbols (const juce::File& module)
{
    juce::ChildProcess nm;

    if (! nm.start (juce::StringArray { "nm", "--dynamic", "--defined-only", "--format=posix", module.getFullPathName() }))
        return { "(nm did not start)" };

    juce::StringArray names;

    for (const auto& line : juce::StringArray::fromLines (nm.readAllProcessOutput()))
        if (line.isNotEmpty())
            names.add (line.upToFirstOccurrenceOf (" ", false, false));

    nm.waitForProcessToFinish (60000);

    if (nm.getExitCode() != 0)
        return { "(nm failed)" };

    names.sort (false);
    return names;
}

class ModuleExports : public testing::TestWithParam<Module>
{
};
} // namespace

// A module that exports its internals can bind to another module's copy of them in the same
// host (a second format, or another version), so only the host's entry points may leave it.
TEST_P (ModuleExports, ExactlyTheEntryPointsOfItsVersionScript)
{
    const auto& module = GetParam();
    const auto expected = globalNames (juce::File (module.versionScript));
    ASSERT_FALSE (expected.isEmpty()) << module.versionScript;
    EXPECT_EQ (definedDynamicSymbols (juce::File (module.path)).joinIntoString (" "), expected.joinIntoString (" "));
}

INSTANTIATE_TEST_SUITE_P (LinuxModules,
                          ModuleExports,
                          testing::Values (Module { "Vst2", KALVOREN_VST2_MODULE, KALVOREN_SOURCE_DIR "/formats/vst2/exports.map" },
                                           Module { "Vst3", KALVOREN_VST3_MODULE, KALVOREN_SOURCE_DIR "/formats/vst3/exports.map" },
                                           Module { "Lv2", KALVOREN_LV2_MODULE, KALVOREN_SOURCE_DIR "/formats/lv2/exports.map" },
                                           Module { "Aax", KALVOREN_AAX_MODULE, KALVOREN_SOURCE_DIR "/formats/aax/exports.map" },
                                           Module { "Clap", KALVOREN_CLAP_MODULE, KALVOREN_SOURCE_DIR "/formats/clap/exports.map" }),
                          [] (const testing::TestParamInfo<Module>& moduleInfo) { return std::string (moduleInfo.param.name); });

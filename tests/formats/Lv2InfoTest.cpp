#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
constexpr auto pluginUri = "urn:varne-audio:kalvoren";

/** Runs Debian's lv2info with only the freshly built bundle on the LV2 path. */
juce::String lv2info()
{
    const auto searchPath = juce::File (KALVOREN_LV2_BUNDLE).getParentDirectory().getFullPathName();
    juce::ChildProcess process;

    if (! process.start (juce::StringArray { "env", "LV2_PATH=" + searchPath, "lv2info", pluginUri }))
        return {};

    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return process.getExitCode() == 0 ? output : juce::String();
}

struct Port
{
    bool audio, control, input;
    juce::String symbol;
};

std::vector<Port> ports (const juce::String& info)
{
    std::vector<Port> result;
    auto blocks = juce::StringArray::fromTokens (info.fromFirstOccurrenceOf ("\tPort 0:", true, false), "\n", {});
    juce::String block;

    const auto flush = [&]
    {
        if (block.isNotEmpty())
            result.push_back ({ block.contains ("lv2core#AudioPort"),
                                block.contains ("lv2core#ControlPort"),
                                block.contains ("lv2core#InputPort"),
                                block.fromFirstOccurrenceOf ("Symbol:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim() });
        block.clear();
    };

    for (const auto& line : blocks)
    {
        if (line.trim().startsWith ("Port ") && line.trim().endsWith (":"))
            flush();

        block << line << "\n";
    }

    flush();
    return result;
}
} // namespace

TEST (Lv2Info, FindsThePluginByItsUriWithStereoInputOutputAndSideChain)
{
    const auto info = lv2info();
    ASSERT_TRUE (info.startsWith (pluginUri)) << info;
    EXPECT_TRUE (info.contains ("Name:              Kalvoren")) << info;
    EXPECT_TRUE (info.contains ("Binary:")) << info;

    std::vector<juce::String> audioInputs, audioOutputs;

    for (const auto& port : ports (info))
        if (port.audio)
            (port.input ? audioInputs : audioOutputs).push_back (port.symbol);

    // Main input and side chain, each a stereo pair, then the stereo output.
    EXPECT_EQ (audioInputs, (std::vector<juce::String> { "audio_in_1", "audio_in_2", "audio_in_3", "audio_in_4" }));
    EXPECT_EQ (audioOutputs, (std::vector<juce::String> { "audio_out_1", "audio_out_2" }));

    // The port groups, and with them every port and property URI, hang off the plug-in's own URI.
    EXPECT_TRUE (info.contains ("Group:       urn:varne-audio:kalvoren:input_group_2")) << info;
}

// What a host's list shows about the maker and the presets: the maker's site from the About
// panel, no e-mail address (the maker has none, and an empty one resolved to the bundle's own
// file), and a default preset with a name instead of a blank entry.
TEST (Lv2Info, ListsTheMakersSiteNoMailAddressAndANamedPreset)
{
    const auto info = lv2info();
    ASSERT_TRUE (info.startsWith (pluginUri)) << info;

    const auto field = [&info] (const char* name) {
        return info.fromFirstOccurrenceOf (juce::String ("\t") + name + ":", false, false)
            .upToFirstOccurrenceOf ("\n", false, false)
            .trim();
    };

    EXPECT_EQ (field ("Author Homepage"), "https://www.varne-audio.com/") << info;
    EXPECT_FALSE (info.contains ("Author Email:")) << info;
    // lv2info lists each preset's label on a line of its own below the heading.
    EXPECT_EQ (info.fromFirstOccurrenceOf ("\tPresets:", false, false).upToFirstOccurrenceOf ("\tPort 0:", false, false).trim(), "Default")
        << info;
}

// What the new user saw first: lv2info lists a control input for each setting, in the
// host's order, and no feature the plug-in requires of its host.
TEST (Lv2Info, ListsAControlForEachSettingAndRequiresNoFeature)
{
    const auto info = lv2info();
    ASSERT_TRUE (info.startsWith (pluginUri)) << info;
    EXPECT_FALSE (info.contains ("Required Features:")) << info;

    std::vector<juce::String> controlInputs;

    for (const auto& port : ports (info))
        if (port.control && port.input)
            controlInputs.push_back (port.symbol);

    EXPECT_EQ (controlInputs, (std::vector<juce::String> { "dbEnable", "dbMain", "dbSense", "dbAmount", "dbSideChain" }));
}

/*
 * Checks what the plug-in's CLAP entry tells a host: the single descriptor in its factory, the two
 * audio port configurations and the ports each one yields, the five parameters with their ids,
 * defaults and value texts, and the latency, tail and extensions it offers. Each test builds a
 * ClapTestHost, which gives the entry, the factory and one running instance. Tests that need an
 * active plug-in call activate only after their inactive checks, because selecting a configuration
 * is refused once active. featuresOf turns the descriptor's feature list into strings, so the
 * whole list is compared at once.
 */
#include <gtest/gtest.h>

#include "ClapTestHost.h"

#include <cstring>

namespace
{
// Walks the descriptor's null-terminated array of C strings. A null array gives an empty list
// rather than a dereference.
juce::StringArray featuresOf (const KvClapPluginDescriptor& descriptor)
{
    juce::StringArray features;

    for (auto* feature = descriptor.features; feature != nullptr && *feature != nullptr; ++feature)
        features.add (*feature);

    return features;
}
} // namespace

TEST (ClapIdentity, OneLevelRiderInTheFactoryWithItsMakersDetails)
{
    const auto* entry = ClapTestHost::entry();
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->clapVersion.major, 1u);
    // A factory the module does not offer, or a null id, must give null rather than fail.
    EXPECT_EQ (entry->getFactory ("clap.preset-discovery-factory"), nullptr);
    EXPECT_EQ (entry->getFactory (nullptr), nullptr);

    const auto* factory = ClapTestHost::factory();
    ASSERT_NE (factory, nullptr);
    ASSERT_EQ (factory->getPluginCount (factory), 1u);
    // Index 1 is one past the only plug-in, so the factory must answer null.
    EXPECT_EQ (factory->getPluginDescriptor (factory, 1), nullptr);

    const auto* descriptor = factory->getPluginDescriptor (factory, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_EQ (descriptor->clapVersion.major, 1u);
    EXPECT_STREQ (descriptor->id, "com.varne-audio.kalvoren");
    EXPECT_STREQ (descriptor->name, "Kalvoren");
    EXPECT_STREQ (descriptor->vendor, "VARNE-AUDIO");
    EXPECT_STREQ (descriptor->version, "1.1.0");
    EXPECT_STREQ (descriptor->url, "https://www.varne-audio.com/");
    EXPECT_GT (std::strlen (descriptor->description), 10u);
    // The features are joined with spaces, so order counts as well as membership: exactly these
    // four, in this order.
    EXPECT_EQ (featuresOf (*descriptor).joinIntoString (" "), "audio-effect mixing mono stereo");

    // Only its own id makes an instance, and only for a host.
    ClapTestHost host;
    ASSERT_TRUE (host.isRunning());
    // The right id with a null host pointer is refused.
    EXPECT_EQ (factory->createPlugin (factory, nullptr, descriptor->id), nullptr);
    // The pointer comparison requires the running instance to point at the same descriptor object
    // that the factory lists.
    EXPECT_EQ (host.instance().desc, descriptor);
}

TEST (ClapIdentity, StereoOrMonoMainPortsAndAStereoSideChainInBothSampleSizes)
{
    ClapTestHost host;
    ASSERT_TRUE (host.isRunning());
    const auto& plugin = host.instance();
    const auto* ports = host.extension<KvClapPluginAudioPorts> (KV_CLAP_EXT_AUDIO_PORTS);
    const auto* configs = host.extension<KvClapPluginAudioPortsConfig> (KV_CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_NE (ports, nullptr);
    ASSERT_NE (configs, nullptr);

    // There are two configurations, ids 0 and 1. Both keep the stereo side chain and differ only
    // in main width.
    ASSERT_EQ (configs->count (&plugin), 2u);
    const struct
    {
        KvClapId id;
        const char* name;
        uint32_t channels;
        const char* type;
    } expectedConfigs[] = { { 0, "Stereo", 2, "stereo" }, { 1, "Mono", 1, "mono" } };

    for (const auto& expected : expectedConfigs)
    {
        SCOPED_TRACE (expected.name);
        KvClapAudioPortsConfig config {};
        ASSERT_TRUE (configs->get (&plugin, expected.id, &config));
        EXPECT_EQ (config.id, expected.id);
        EXPECT_STREQ (config.name, expected.name);
        EXPECT_EQ (config.inputPortCount, 2u);
        EXPECT_EQ (config.outputPortCount, 1u);
        EXPECT_TRUE (config.hasMainInput && config.hasMainOutput);
        EXPECT_EQ (config.mainInputChannelCount, expected.channels);
        EXPECT_EQ (config.mainOutputChannelCount, expected.channels);
        EXPECT_STREQ (config.mainInputPortType, expected.type);
        EXPECT_STREQ (config.mainOutputPortType, expected.type);

        // The configuration is selected while inactive, and the port checks below run right after
        // it, so they see that configuration's widths.
        ASSERT_TRUE (configs->select (&plugin, expected.id));
        ASSERT_EQ (ports->count (&plugin, true), 2u);
        ASSERT_EQ (ports->count (&plugin, false), 1u);

        const struct
        {
            bool isInput;
            uint32_t index;
            const char* name;
            uint32_t flags;
            uint32_t channels;
            // The main input and output form an in-place pair through id 0. The side chain has no
            // partner, so it carries the invalid id.
            KvClapId inPlacePair;
        } expectedPorts[] = {
            { true, 0, "Input", kvClapAudioPortIsMain | kvClapAudioPortSupports64Bits, expected.channels, 0 },
            { true, 1, "Sidechain", kvClapAudioPortSupports64Bits, 2, KV_CLAP_INVALID_ID },
            { false, 0, "Output", kvClapAudioPortIsMain | kvClapAudioPortSupports64Bits, expected.channels, 0 },
        };

        for (const auto& port : expectedPorts)
        {
            SCOPED_TRACE (port.name);
            KvClapAudioPortInfo info {};
            ASSERT_TRUE (ports->get (&plugin, port.index, port.isInput, &info));
            EXPECT_EQ (info.id, port.index);
            EXPECT_STREQ (info.name, port.name);
            EXPECT_EQ (info.flags, port.flags);
            EXPECT_EQ (info.channelCount, port.channels);
            // Port type follows channel count: 1 gives mono and 2 gives stereo, so the side chain
            // stays stereo in both configurations.
            EXPECT_STREQ (info.portType, port.channels == 1 ? "mono" : "stereo");
            EXPECT_EQ (info.inPlacePair, port.inPlacePair);
        }

        KvClapAudioPortInfo beyond {};
        // Input index 2 and output index 1 are each one past the end, so get must return false.
        EXPECT_FALSE (ports->get (&plugin, 2, true, &beyond));
        EXPECT_FALSE (ports->get (&plugin, 1, false, &beyond));
    }

    // No other configuration, and none while active.
    KvClapAudioPortsConfig none {};
    EXPECT_FALSE (configs->get (&plugin, 2, &none));
    EXPECT_FALSE (configs->select (&plugin, 2));
    // Once activated, even the valid id 0 can no longer be selected.
    ASSERT_TRUE (host.activate (48000.0, 512));
    EXPECT_FALSE (configs->select (&plugin, 0));
}

TEST (ClapIdentity, TheFiveParametersWithTheirIdsFlagsDefaultsAndTexts)
{
    ClapTestHost host;
    ASSERT_TRUE (host.isRunning());
    const auto& params = host.params();
    const auto& plugin = host.instance();
    ASSERT_EQ (params.count (&plugin), 5u);

    // Hosts keep these ids in projects and automation: they are the VST3 build's.
    const struct
    {
        KvClapId id;
        const char* name;
        uint32_t flags;
        double defaultValue;
        const char* text;
    } expected[] = {
        { 0x501247a1, "Enable", kvClapParamIsAutomatable | kvClapParamIsStepped, 1.0, "On" },
        { 0x302e1757, "Level", kvClapParamIsAutomatable, 0.5, "0.50" },
        { 0x55eb45d0, "Sense", kvClapParamIsAutomatable, 0.0, "0.00" },
        { 0x49377276, "Amount", kvClapParamIsAutomatable, 1.0, "1.00" },
        { 0x352808cc, "SideChain", kvClapParamIsAutomatable, 0.0, "0.00" },
    };

    for (uint32_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (expected[i].name);
        const auto info = host.parameterInfo (i);
        // On a mismatch the id is printed in hex, to match the table's form.
        EXPECT_EQ (info.id, expected[i].id) << std::hex << info.id;
        EXPECT_STREQ (info.name, expected[i].name);
        EXPECT_STREQ (info.module, "");
        EXPECT_EQ (info.flags, expected[i].flags);
        EXPECT_EQ (info.minValue, 0.0);
        EXPECT_EQ (info.maxValue, 1.0);
        EXPECT_DOUBLE_EQ (info.defaultValue, expected[i].defaultValue);
        // A fresh instance holds each parameter at its default before any event arrives.
        EXPECT_DOUBLE_EQ (host.value (i), expected[i].defaultValue);

        char text[64] {};
        // Each text is checked at the parameter's default. For example, Level's 0.5 formats as
        // "0.50" and Enable's 1.0 as "On".
        ASSERT_TRUE (params.valueToText (&plugin, info.id, info.defaultValue, text, sizeof (text)));
        EXPECT_STREQ (text, expected[i].text);
    }

    KvClapParamInfo beyond {};
    // Index 5 is one past the last of the five parameters.
    EXPECT_FALSE (params.getInfo (&plugin, 5, &beyond));
}

TEST (ClapIdentity, ValueTextsBothWays)
{
    ClapTestHost host;
    ASSERT_TRUE (host.isRunning());
    const auto& params = host.params();
    const auto& plugin = host.instance();

    // The value texts keep two decimals; the switch is on from 0.5 upwards.
    const struct
    {
        uint32_t index;
        double value;
        const char* text;
    } toText[] = {
        { 1, 0.12345, "0.12" }, { 3, 0.999, "1.00" }, { 0, 0.2, "Off" }, { 0, 0.5, "On" }, { 2, 7.0, "1.00" }, // out of range: clamped
    };

    // Each case formats through the parameter's id, looked up by index. Amount at 0.999 rounds to
    // "1.00". Sense at 7.0 is clamped to 1 before formatting. Enable shows "Off" at 0.2 and "On"
    // at 0.5.
    for (const auto& c : toText)
    {
        char text[64] {};
        ASSERT_TRUE (params.valueToText (&plugin, host.parameterInfo (c.index).id, c.value, text, sizeof (text)));
        EXPECT_STREQ (text, c.text) << "parameter " << c.index << " at " << c.value;
    }

    const struct
    {
        uint32_t index;
        const char* text;
        double value;
    } fromText[] = {
        { 1, "0.25", 0.25 }, { 4, "0.8", 0.8 }, { 3, "3", 1.0 }, { 0, "Off", 0.0 }, { 0, "On", 1.0 },
    };

    // Parsing clamps too: "3" for Amount gives 1.0. The output starts at -1, so a call that leaves
    // it untouched fails the check.
    for (const auto& c : fromText)
    {
        double value = -1.0;
        ASSERT_TRUE (params.textToValue (&plugin, host.parameterInfo (c.index).id, c.text, &value));
        EXPECT_NEAR (value, c.value, 1.0e-6) << "parameter " << c.index << " from " << c.text;
    }

    // Unknown ids, missing buffers and a buffer too small for the text.
    const auto level = host.parameterInfo (1).id;
    // Three bytes hold at most two characters plus the terminator.
    char small[3] {};
    double value = 0.0;
    // 12345 is none of the five ids, so formatting is refused even into a valid buffer.
    EXPECT_FALSE (params.valueToText (&plugin, 12345, 0.5, small, sizeof (small)));
    EXPECT_FALSE (params.valueToText (&plugin, level, 0.5, nullptr, 16));
    // A buffer too small is not an error: the text is cut to fit, which leaves two characters.
    ASSERT_TRUE (params.valueToText (&plugin, level, 0.5, small, sizeof (small)));
    EXPECT_EQ (std::strlen (small), 2u);
    EXPECT_FALSE (params.textToValue (&plugin, 12345, "0.5", &value));
    EXPECT_FALSE (params.textToValue (&plugin, level, nullptr, &value));
    // Reading the value of an unknown id fails as well, and leaves the result to the caller.
    EXPECT_FALSE (params.getValue (&plugin, 12345, &value));
}

TEST (ClapIdentity, ReportsNoLatencyNoTailAndOnlyTheExtensionsItHas)
{
    ClapTestHost host;
    ASSERT_TRUE (host.isRunning());
    const auto& plugin = host.instance();
    // Latency and tail are read from an activated instance.
    ASSERT_TRUE (host.activate (44100.0, 1024));

    const auto* latency = host.extension<KvClapPluginLatency> (KV_CLAP_EXT_LATENCY);
    const auto* tail = host.extension<KvClapPluginTail> (KV_CLAP_EXT_TAIL);
    ASSERT_NE (latency, nullptr);
    ASSERT_NE (tail, nullptr);
    EXPECT_EQ (latency->get (&plugin), 0u);
    EXPECT_EQ (tail->get (&plugin), 0u);

    // Extensions the plug-in lacks, and an empty id, must give null. The id is printed when a
    // check fails.
    for (const auto* id : { "clap.note-ports", "clap.render", "clap.voice-info", "" })
        EXPECT_EQ (plugin.getExtension (&plugin, id), nullptr) << id;

    // A null extension id is answered with null rather than dereferenced.
    EXPECT_EQ (plugin.getExtension (&plugin, nullptr), nullptr);
}

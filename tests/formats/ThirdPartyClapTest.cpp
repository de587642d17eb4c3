#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

/*
    The project's CLAP declarations are used on both sides of Kalvoren.clap, so a layout
    mistake shared by the plug-in and the test host would go unnoticed there. The same host
    must also work with a plug-in built elsewhere against CLAP's own headers: Debian's ZamComp.
*/
namespace
{
const char* const zamCompPath = "/usr/lib/clap/ZamComp.clap";

class ThirdPartyClap : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (juce::File (zamCompPath).existsAsFile()) << zamCompPath << " is missing: run scripts/setup.sh";
        host = std::make_unique<ClapTestHost> (zamCompPath);
        ASSERT_TRUE (host->isRunning());
    }

    std::unique_ptr<ClapTestHost> host;
};
} // namespace

TEST_F (ThirdPartyClap, ReadsTheDescriptorOfAModuleBuiltElsewhere)
{
    const auto& descriptor = *host->instance().desc;
    EXPECT_EQ (descriptor.clapVersion.major, 1u);
    EXPECT_STREQ (descriptor.name, "ZamComp");
    EXPECT_NE (std::strstr (descriptor.id, "zam"), nullptr) << descriptor.id;
    EXPECT_GT (std::strlen (descriptor.vendor), 0u);

    juce::StringArray features;

    for (auto* feature = descriptor.features; *feature != nullptr; ++feature)
        features.add (*feature);

    EXPECT_TRUE (features.contains ("audio-effect")) << features.joinIntoString (" ");
}

TEST_F (ThirdPartyClap, ReadsItsPortsAndParameters)
{
    const auto& plugin = host->instance();
    const auto* ports = host->extension<KvClapPluginAudioPorts> (KV_CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);
    ASSERT_GE (ports->count (&plugin, true), 1u);
    ASSERT_GE (ports->count (&plugin, false), 1u);

    for (const bool isInput : { true, false })
    {
        KvClapAudioPortInfo info {};
        ASSERT_TRUE (ports->get (&plugin, 0, isInput, &info));
        EXPECT_EQ (info.channelCount, 1u) << (isInput ? "input" : "output");
        EXPECT_GT (std::strlen (info.name), 0u);
    }

    const auto& params = host->params();
    const auto count = params.count (&plugin);
    ASSERT_GE (count, 5u);

    for (uint32_t i = 0; i < count; ++i)
    {
        const auto info = host->parameterInfo (i);
        SCOPED_TRACE (info.name);
        EXPECT_GT (std::strlen (info.name), 0u);
        EXPECT_LT (info.minValue, info.maxValue);
        EXPECT_GE (info.defaultValue, info.minValue);
        EXPECT_LE (info.defaultValue, info.maxValue);

        double value = std::nan ("");
        ASSERT_TRUE (params.getValue (&plugin, info.id, &value));
        EXPECT_GE (value, info.minValue);
        EXPECT_LE (value, info.maxValue);

        char text[256] {};
        EXPECT_TRUE (params.valueToText (&plugin, info.id, value, text, sizeof (text)));
    }
}

TEST_F (ThirdPartyClap, ProcessesAudio)
{
    ASSERT_TRUE (host->activate (48000.0, 512));
    host->inPlace = false;
    // ZamComp has a mono side-chain port, which stays silent here.
    juce::AudioBuffer<float> audio (2, 512);
    audio.clear();

    for (int block = 0; block < 40; ++block)
    {
        for (int i = 0; i < 512; ++i)
            audio.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (block * 512 + i) / 48000.0));

        ASSERT_NE (host->process (audio, 1, 1, 0, 512), kvClapProcessError) << "block " << block;
    }

    // A compressor at its defaults passes a steady tone on, within its gain range.
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE (std::isfinite (audio.getSample (0, i))) << i;

    const auto level = juce::Decibels::gainToDecibels ((double) audio.getRMSLevel (0, 0, 512), -200.0);
    EXPECT_GT (level, -40.0);
    EXPECT_LT (level, 6.0);
}

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

/*
    The project's VST 2.4 declarations are used on both sides of Kalvoren.so, so a layout
    mistake shared by both would go unnoticed there. JUCE's VST2 hosting, compiled against
    the same declarations, must also work with a plug-in built elsewhere: Debian's ZamComp.
*/
namespace
{
const char* const zamCompPath = "/usr/lib/vst/ZamComp-vst.so";

class ThirdPartyVst2 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (juce::File (zamCompPath).existsAsFile()) << zamCompPath << " is missing: run scripts/setup.sh";
        format.findAllTypesForFile (types, zamCompPath);
        ASSERT_EQ (types.size(), 1);
    }

    std::unique_ptr<juce::AudioPluginInstance> instantiate()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], 48000.0, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    /** RMS in dB of the last block of a 0.5-amplitude 440 Hz tone on the main input. */
    static double processTone (juce::AudioPluginInstance& plugin)
    {
        plugin.prepareToPlay (48000.0, blockSize);
        const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; block < 40; ++block)
        {
            buffer.clear();

            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (
                    0,
                    i,
                    0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (block * blockSize + i) / 48000.0));

            plugin.processBlock (buffer, midi);
        }

        plugin.releaseResources();

        for (int i = 0; i < blockSize; ++i)
            if (! std::isfinite (buffer.getSample (0, i)))
                return std::nan ("");

        return juce::Decibels::gainToDecibels ((double) buffer.getRMSLevel (0, 0, blockSize), -200.0);
    }

    static constexpr int blockSize = 512;

    juce::ScopedJuceInitialiser_GUI juce;
    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
};
} // namespace

TEST_F (ThirdPartyVst2, ReadsTheIdentityOfABinaryBuiltElsewhere)
{
    const auto& d = *types[0];
    EXPECT_EQ (d.name, "ZamComp-vst");
    EXPECT_EQ (d.manufacturerName, "Damien Zammit");
    EXPECT_EQ (d.version, "4.1.0.0");
    EXPECT_EQ (d.category, "Effect");
    EXPECT_EQ (d.uniqueId, 0x5a434d50); // 'ZCMP'
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 1);
    EXPECT_FALSE (d.isInstrument);
}

TEST_F (ThirdPartyVst2, ReadsAndWritesItsParameters)
{
    auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);

    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), 8);

    const char* names[] = { "Attack", "Release", "Knee", "Ratio", "Threshold", "Makeup", "Slew", "Sidechain" };

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (parameters[i]->getName (64), names[i]);

    auto& threshold = *parameters[4];
    EXPECT_EQ (threshold.getLabel(), "dB");
    EXPECT_EQ (threshold.getCurrentValueAsText(), "0.000000");

    threshold.setValue (0.5f);
    EXPECT_FLOAT_EQ (threshold.getValue(), 0.5f);
    EXPECT_EQ (threshold.getCurrentValueAsText(), "-40.000000");

    // Its chunk carries the change to a second instance.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto other = instantiate();
    ASSERT_NE (other, nullptr);
    other->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (other->getParameters()[4]->getValue(), 0.5f);
}

TEST_F (ThirdPartyVst2, ProcessesAudio)
{
    auto plugin = instantiate();
    ASSERT_NE (plugin, nullptr);
    const double inputRms = juce::Decibels::gainToDecibels (0.5 / std::sqrt (2.0));

    // With the threshold at 0 dB a -9 dB tone passes at its level.
    EXPECT_NEAR (processTone (*plugin), inputRms, 0.1);

    // At -40 dB and 20:1 it is pressed down by about 30 dB.
    plugin->getParameters()[4]->setValue (0.5f);
    plugin->getParameters()[3]->setValue (1.0f);
    const double compressed = processTone (*plugin);
    EXPECT_LT (compressed, inputRms - 20.0);
    EXPECT_GT (compressed, -60.0);
}

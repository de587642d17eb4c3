#include "Lv2TestHost.h"
#include "Vst2Reference.h"
#include "Vst3TestHost.h"
#include "support/SpeechBuffer.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Settings away from every default, so a state that failed to arrive shows. */
constexpr std::array<float, 5> settings { 1.0f, 0.72f, 0.35f, 0.6f, 0.8f };

/** Stereo speech on the main input and quieter, different speech on the side chain. */
juce::AudioBuffer<float> material (double seconds)
{
    auto audio = speechBuffer (4, sampleRate, seconds, 17);

    for (int ch = 2; ch < 4; ++ch)
        audio.applyGain (ch, 0, audio.getNumSamples(), 0.5f);

    return audio;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return largest;
}

class CrossFormat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (lv2.isRunning());

        for (int i = 0; i < (int) settings.size(); ++i)
            vst2.setParameter (i, settings[(size_t) i]);
    }

    Vst2Reference vst2 { sampleRate, blockSize };
    Lv2TestHost lv2 { sampleRate, blockSize };
};
} // namespace

TEST (Lv2Bundle, DeclaresTheFiveParametersUnderThePluginUri)
{
    Lv2TestHost host (sampleRate, blockSize);
    ASSERT_NE (host.plugin(), nullptr);

    auto* writable = lilv_new_uri (host.world(), "http://lv2plug.in/ns/ext/patch#writable");
    auto* nodes = lilv_world_find_nodes (host.world(), lilv_plugin_get_uri (host.plugin()), writable, nullptr);

    juce::StringArray parameters;
    LILV_FOREACH (nodes, i, nodes)
    parameters.add (lilv_node_as_uri (lilv_nodes_get (nodes, i)));

    lilv_nodes_free (nodes);
    lilv_node_free (writable);

    parameters.sort (false);
    EXPECT_EQ (parameters.joinIntoString (" "),
               "urn:varne-audio:kalvoren:dbAmount urn:varne-audio:kalvoren:dbEnable urn:varne-audio:kalvoren:dbMain "
               "urn:varne-audio:kalvoren:dbSense urn:varne-audio:kalvoren:dbSideChain");
}

TEST_F (CrossFormat, Lv2BuildWithTheVst2StateRendersWhatTheVst2BuildRenders)
{
    ASSERT_TRUE (lv2.restore (vst2.saveChunk()));

    const auto input = material (3.0);
    const auto expected = vst2.render (input);
    const auto rendered = lv2.render (input);

    ASSERT_EQ (rendered.getNumChannels(), 2);
    EXPECT_LE (largestDifference (rendered, expected), 1.0e-6f);

    // The comparison means something only if the settings changed the sound.
    Vst2Reference defaults (sampleRate, blockSize);
    EXPECT_GT (largestDifference (defaults.render (input), expected), 1.0e-3f);
}

TEST_F (CrossFormat, StateTravelsFromVst2ToLv2AndBack)
{
    const auto chunk = vst2.saveChunk();
    ASSERT_TRUE (lv2.restore (chunk));

    const auto lv2State = lv2.save();
    EXPECT_EQ (lv2State, chunk);

    Vst2Reference restored (sampleRate, blockSize);
    restored.loadChunk (lv2State);

    for (int i = 0; i < (int) settings.size(); ++i)
        EXPECT_FLOAT_EQ (restored.parameter (i), settings[(size_t) i]) << "parameter " << i;
}

TEST_F (CrossFormat, Vst3BuildRestoresTheVst2StateAndSavesItBack)
{
    const auto chunk = vst2.saveChunk();
    juce::MemoryBlock untouchedState, saved;

    {
        Vst3TestHost untouched;
        ASSERT_TRUE (untouched.isRunning());
        untouchedState = untouched.getState();
    }

    {
        Vst3TestHost vst3;
        ASSERT_TRUE (vst3.setState (chunk));
        saved = vst3.getState();
    }

    // JUCE's VST3 wrapper appends a block of its own after the plug-in's state.
    ASSERT_GT (saved.getSize(), chunk.getSize());
    EXPECT_EQ (juce::MemoryBlock (saved.getData(), chunk.getSize()), chunk);
    EXPECT_NE (juce::MemoryBlock (untouchedState.getData(), juce::jmin (chunk.getSize(), untouchedState.getSize())), chunk);

    // A session saved by the VST3 build, reopened by the VST3 build.
    Vst3TestHost reopened;
    ASSERT_TRUE (reopened.setState (saved));
    EXPECT_EQ (reopened.getState(), saved);
}

#include "ClapTestHost.h"
#include "Lv2TestHost.h"
#include "Vst2Reference.h"
#include "engine/ParameterTable.h"
#include "support/SpeechBuffer.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Stereo speech on the main input and louder, different speech on the side chain, which
    rises above the target level, so the side-chain setting is heard. */
juce::AudioBuffer<float> material (double seconds)
{
    auto audio = speechBuffer (4, sampleRate, seconds, 23);

    for (int ch = 2; ch < 4; ++ch)
        audio.applyGain (ch, 0, audio.getNumSamples(), 4.0f);

    return audio;
}

/** The parameters in the host's order: VST2 index, CLAP index and the control port. */
constexpr std::array<const ParameterInfo*, 5> parameters { &ParameterTable::enable,
                                                           &ParameterTable::level,
                                                           &ParameterTable::sense,
                                                           &ParameterTable::amount,
                                                           &ParameterTable::sideChain };

/** One parameter set away from its default, in the units its control port takes. */
struct ControlCase
{
    int index;
    float portValue;
    float normalised;
};

void PrintTo (const ControlCase& c, std::ostream* out) { *out << parameters[(size_t) c.index]->id << " = " << c.portValue; }

const ControlCase controlCases[] {
    { 0, 0.0f, 0.0f }, // Enable off
    { 1, -3.0f, 0.75f }, // Level -3 dB
    { 1, -12.0f, 0.0f }, // Level at its lower end
    { 2, -45.0f, 0.5f }, // Sense -45 dB
    { 3, 25.0f, 0.25f }, // Amount 25 %
    { 4, 80.0f, 0.8f }, // SideChain 80 %
};

/** The CLAP build's stereo output in blocks, with the changes arriving in the block that starts at frame changesAt. */
juce::AudioBuffer<float>
    renderClap (const juce::AudioBuffer<float>& input, const std::vector<ClapTestHost::Change>& changes, int changesAt = 0)
{
    ClapTestHost clap;
    EXPECT_TRUE (clap.isRunning());
    juce::AudioBuffer<float> audio;
    audio.makeCopyOf (input);
    EXPECT_TRUE (clap.activate (sampleRate, blockSize));

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        clap.process (audio,
                      2,
                      2,
                      start,
                      juce::jmin (blockSize, audio.getNumSamples() - start),
                      start == changesAt ? changes : std::vector<ClapTestHost::Change> {});

    clap.deactivate();
    audio.setSize (2, audio.getNumSamples(), true);
    return audio;
}

class Lv2ControlPortTest : public testing::TestWithParam<ControlCase>
{
};
} // namespace

// A host that drives the plug-in through its control ports hears what a VST2 or CLAP host
// hears with the same setting, from the block the value arrives in.
TEST_P (Lv2ControlPortTest, ChangesTheOutputExactlyAsTheVst2AndClapBuildsDo)
{
    const auto& c = GetParam();
    const auto& info = *parameters[(size_t) c.index];
    const auto input = material (2.0);

    Lv2TestHost defaults (sampleRate, blockSize);
    ASSERT_TRUE (defaults.isRunning());
    const auto untouched = defaults.render (input);

    Lv2TestHost lv2 (sampleRate, blockSize);
    ASSERT_TRUE (lv2.setControl (info.id, c.portValue));
    const auto rendered = lv2.render (input);

    Vst2Reference vst2 (sampleRate, blockSize);
    vst2.setParameter (c.index, c.normalised);
    const auto expected = vst2.render (input);

    const auto clapRendered = renderClap (input, { { 0, (uint32_t) c.index, (double) c.normalised } });

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            ASSERT_EQ (rendered.getSample (ch, i), expected.getSample (ch, i)) << "VST2, channel " << ch << " sample " << i;
            ASSERT_EQ (rendered.getSample (ch, i), clapRendered.getSample (ch, i)) << "CLAP, channel " << ch << " sample " << i;
        }

    // The setting changed the sound, so the comparison means something.
    float largest = 0.0f;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (rendered.getSample (ch, i) - untouched.getSample (ch, i)));

    EXPECT_GT (largest, 1.0e-3f);
}

INSTANTIATE_TEST_SUITE_P (EachParameter, Lv2ControlPortTest, testing::ValuesIn (controlCases));

// A value that arrives between two runs takes effect in the second, from its first frame.
TEST (Lv2ControlPorts, AValueTakesEffectInTheBlockItArrivesWith)
{
    const auto input = material (1.0);
    const auto half = (input.getNumSamples() / 2 / blockSize) * blockSize;
    juce::AudioBuffer<float> first (4, half), second (4, input.getNumSamples() - half);

    for (int ch = 0; ch < 4; ++ch)
    {
        first.copyFrom (ch, 0, input, ch, 0, half);
        second.copyFrom (ch, 0, input, ch, half, second.getNumSamples());
    }

    Lv2TestHost lv2 (sampleRate, blockSize);
    ASSERT_TRUE (lv2.isRunning());
    lv2.render (first);
    ASSERT_TRUE (lv2.setControl ("dbMain", -1.5f));
    const auto rendered = lv2.render (second);

    const auto audio = renderClap (input, { { 0, 1, ParameterTable::level.fromUnits (-1.5) } }, half);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < rendered.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (ch, i), audio.getSample (ch, half + i)) << "channel " << ch << " sample " << i;
}

// A minimal host offers no features and may run a single frame at a time; each plug-in of
// the bundle renders there exactly what it renders in blocks in a host that offers everything.
TEST (Lv2ControlPorts, RunsWithoutFeaturesOneFrameAtATimeAsInBlocks)
{
    for (const auto* uri : { "urn:varne-audio:kalvoren", "urn:varne-audio:kalvoren:mono" })
    {
        SCOPED_TRACE (uri);
        Lv2TestHost::Options bare;
        bare.offerFeatures = false;
        bare.pluginUri = uri;
        Lv2TestHost::Options full;
        full.pluginUri = uri;

        Lv2TestHost minimal (sampleRate, 1, bare);
        Lv2TestHost blocks (sampleRate, blockSize, full);
        ASSERT_TRUE (minimal.isRunning());
        ASSERT_TRUE (blocks.isRunning());

        for (auto* host : { &minimal, &blocks })
        {
            host->setControl ("dbMain", -2.0f);
            host->setControl ("dbSideChain", 60.0f);
        }

        const auto input = material (0.5);
        const auto single = minimal.render (input);
        const auto expected = blocks.render (input);
        ASSERT_EQ (single.getNumChannels(), minimal.audioOutputs());

        for (int ch = 0; ch < single.getNumChannels(); ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (single.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " sample " << i;
    }
}

// The mono plug-in rides a mono track as the stereo one rides the same signal on both sides.
TEST (Lv2ControlPorts, MonoPluginRendersWhatTheStereoOneDoesWithBothSidesAlike)
{
    const auto speech = material (1.0);
    juce::AudioBuffer<float> mono (3, speech.getNumSamples()), stereo (4, speech.getNumSamples());

    for (int ch : { 0, 1 })
        stereo.copyFrom (ch, 0, speech, 0, 0, speech.getNumSamples());

    mono.copyFrom (0, 0, speech, 0, 0, speech.getNumSamples());

    for (int ch : { 0, 1 })
    {
        mono.copyFrom (1 + ch, 0, speech, 2 + ch, 0, speech.getNumSamples());
        stereo.copyFrom (2 + ch, 0, speech, 2 + ch, 0, speech.getNumSamples());
    }

    Lv2TestHost::Options monoOptions;
    monoOptions.pluginUri = "urn:varne-audio:kalvoren:mono";
    Lv2TestHost monoHost (sampleRate, blockSize, monoOptions);
    Lv2TestHost stereoHost (sampleRate, blockSize);
    ASSERT_TRUE (monoHost.isRunning());
    ASSERT_EQ (monoHost.audioInputs(), 3);
    ASSERT_EQ (monoHost.audioOutputs(), 1);

    for (auto* host : { &monoHost, &stereoHost })
        host->setControl ("dbSideChain", 50.0f);

    const auto rendered = monoHost.render (mono);
    const auto expected = stereoHost.render (stereo);

    for (int i = 0; i < rendered.getNumSamples(); ++i)
        ASSERT_NEAR (rendered.getSample (0, i), expected.getSample (0, i), 1.0e-6f) << "sample " << i;
}

/*
 * Checks that the render tool's output file equals, sample for sample, what the processor gives
 * when driven directly through ProcessorRig with the same settings, block size and side-chain
 * feed. processDirectly builds that reference by packing main and side-chain channels into one
 * buffer, and expectIdentical compares exactly, stopping at the first difference. Further tests
 * show bypass writing the input unchanged and a saved state reproducing the render that the
 * equivalent options give.
 */
#include "RenderFixture.h"

#include "processor/KalvorenAudioProcessor.h"
#include "support/ParameterValues.h"
#include "support/ProcessorRig.h"

#include <array>
#include <string>
#include <vector>

namespace
{
/** The processor itself, in the layout the file needs, run over the same material. */
juce::AudioBuffer<float> processDirectly (const juce::AudioBuffer<float>& main,
                                          const juce::AudioBuffer<float>* sideChain,
                                          double sampleRate,
                                          const std::array<float, 4>& values,
                                          int blockSize)
{
    // Only a one-channel input gets the mono main layout; any other count is treated as stereo,
    // while the side-chain bus is stereo in every case.
    const auto mainSet = main.getNumChannels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    ProcessorRig rig (mainSet, juce::AudioChannelSet::stereo(), sampleRate, blockSize);
    // Settings go into the processor before any processing; values are the normalised forms the
    // tool is expected to derive from the case's options.
    ParameterValues { 1.0f, values[0], values[1], values[2], values[3] }.applyTo (rig.processor);
    rig.processor.setNonRealtime (true);

    const int channels = main.getNumChannels();
    // One buffer holds every bus: main channels first, then two side-chain channels; clear()
    // leaves the side chain silent when there is no key or once the key runs out.
    juce::AudioBuffer<float> all (channels + 2, main.getNumSamples());
    all.clear();

    for (int channel = 0; channel < channels; ++channel)
        all.copyFrom (channel, 0, main, channel, 0, main.getNumSamples());

    // A mono key feeds both side-chain channels, since jmin clamps channel 1 to source channel 0.
    // Only the overlap is copied: a 4 s key under a 6 s input at 44100 Hz fills 176400 of 264600
    // frames, and the rest stays zero.
    if (sideChain != nullptr)
        for (int channel = 0; channel < 2; ++channel)
            all.copyFrom (channels + channel,
                          0,
                          *sideChain,
                          juce::jmin (channel, sideChain->getNumChannels() - 1),
                          0,
                          juce::jmin (sideChain->getNumSamples(), main.getNumSamples()));

    // Processed in blocks of the same size the tool is given through --block-size, so the block
    // boundaries line up.
    rig.process (all, blockSize);

    juce::AudioBuffer<float> result (channels, main.getNumSamples());

    // Only the main channels are returned; the side-chain channels are dropped.
    for (int channel = 0; channel < channels; ++channel)
        result.copyFrom (channel, 0, all, channel, 0, main.getNumSamples());

    return result;
}

// Exact float comparison with no tolerance; FAIL returns from this function, so only the first
// differing sample is reported.
void expectIdentical (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual)
{
    ASSERT_EQ (expected.getNumChannels(), actual.getNumChannels());
    ASSERT_EQ (expected.getNumSamples(), actual.getNumSamples());

    for (int channel = 0; channel < expected.getNumChannels(); ++channel)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            if (expected.getSample (channel, i) != actual.getSample (channel, i))
                FAIL() << "first difference at channel " << channel << ", sample " << i << ": " << expected.getSample (channel, i) << " vs "
                       << actual.getSample (channel, i);
}

// One parameterised case: the layout, whether a side-chain file is used, the command-line options,
// and the processor values those options must yield.
struct EquivalenceCase
{
    friend void PrintTo (const EquivalenceCase& testCase, std::ostream* stream) { *stream << testCase.name; }

    const char* name;
    int channels;
    bool withSideChain;
    std::vector<std::string> options; // standard strings: see RenderBadInputTest
    std::array<float, 4> values; // Level, Sense, Amount, Side Chain as the processor holds them
};

class RenderEquivalence : public RenderFixture, public ::testing::WithParamInterface<EquivalenceCase>
{
};
} // namespace

// 32-bit float files in and out, so the comparison is exact: the only difference between the
// tool and the processor would be the host, the entry point and the layout negotiation.
TEST_P (RenderEquivalence, RenderedFileEqualsTheProcessorsOwnOutput)
{
    const auto& testCase = GetParam();
    const double sampleRate = 44100.0;
    // Six seconds of one- or two-channel speech at 44100 Hz, written below as 32-bit float.
    const auto input = speech (testCase.channels, sampleRate, 6.0, 21);
    write (file ("in.wav"), input, sampleRate, 32);

    juce::AudioBuffer<float> key;
    juce::StringArray arguments { file ("in.wav").getFullPathName(), "-o", file ("out.wav").getFullPathName(), "--block-size", "300" };

    if (testCase.withSideChain)
    {
        // Shorter than the input: the rest of the render hears a silent side-chain.
        key = speech (1, sampleRate, 4.0, 99);
        // A gain of 4 raises the key by about 12 dB before it is written.
        key.applyGain (4.0f);
        write (file ("key.wav"), key, sampleRate, 32);
        arguments.addArray ({ "--sidechain-file", file ("key.wav").getFullPathName() });
    }

    // The case's options follow the side-chain file, converted from UTF-8 standard strings.
    for (const auto& option : testCase.options)
        arguments.add (juce::String::fromUTF8 (option.c_str()));
    const auto result = render (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    int bitDepth = 0;
    const auto rendered = read (file ("out.wav"), nullptr, &bitDepth);
    // A 32-bit float input must give a 32-bit float output, which the exact comparison relies on.
    EXPECT_EQ (bitDepth, 32);

    // The reference uses the case's values and the same 300-sample block size passed to the tool.
    const auto expected = processDirectly (input, testCase.withSideChain ? &key : nullptr, sampleRate, testCase.values, 300);
    expectIdentical (expected, rendered);

    // The material was levelled at all, so equality is not that of two untouched copies.
    EXPECT_GT (std::abs (rendered.getMagnitude (0, 0, rendered.getNumSamples()) - input.getMagnitude (0, 0, input.getNumSamples())), 0.01f);
}

// In these pairs --level -3 gives 0.75 and -9 gives 0.25, the --amount and --sidechain percentages
// become fractions (80 to 0.8, 35.5 to 0.355, 60% to 0.6, 100 to 1.0), and options left out keep
// the values of StereoDefaults.
INSTANTIATE_TEST_SUITE_P (
    Layouts,
    RenderEquivalence,
    ::testing::Values (
        EquivalenceCase { "StereoDefaults", 2, false, {}, { 0.5f, 0.0f, 1.0f, 0.0f } },
        EquivalenceCase { "MonoInItsMonoLayout",
                          1,
                          false,
                          { "--level", "-3", "--sense", "-45dB", "--amount", "80" },
                          { 0.75f, 0.5f, 0.8f, 0.0f } },
        EquivalenceCase { "StereoWithMonoSideChain", 2, true, { "--level", "-9", "--sidechain", "60%" }, { 0.25f, 0.0f, 1.0f, 0.6f } },
        EquivalenceCase { "MonoWithSideChain", 1, true, { "--sidechain", "100", "--amount", "35.5" }, { 0.5f, 0.0f, 0.355f, 1.0f } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (RenderFixture, BypassWritesTheInputUnchanged)
{
    const auto input = speech (2, 48000.0, 2.0, 5);
    write (file ("in.wav"), input, 48000.0, 32);

    const auto result =
        render ({ file ("in.wav").getFullPathName(), "-o", file ("out.wav").getFullPathName(), "--bypass", "--level", "0" });
    ASSERT_EQ (result.exitCode, 0) << result.errors;
    // Bit-for-bit equality with the 32-bit float input.
    expectIdentical (input, read (file ("out.wav")));
    EXPECT_TRUE (result.output.contains ("Enable")) << result.output;
}

TEST_F (RenderFixture, SavedStateCarriesTheSettingsToAnotherRun)
{
    const auto input = speech (1, 48000.0, 3.0, 8);
    write (file ("in.wav"), input, 48000.0, 32);

    // Settings saved without rendering, then loaded: the render equals one with the options.
    auto result = render ({ "--level", "-2.5", "--sense", "-40", "--amount", "70", "--save-state", file ("preset.bin").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    juce::MemoryBlock state;
    ASSERT_TRUE (file ("preset.bin").loadFileAsData (state));
    // The saved file is JUCE's binary wrapping of XML; getXmlFromBinary returns null when it
    // cannot be unwrapped.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "MYPLUGINSETTINGS");
    // Level is stored normalised: -2.5 lands at 0.792, on the same line as -3 at 0.75 and -6 at
    // 0.5; Amount 70 is stored as 0.7.
    EXPECT_NEAR (xml->getDoubleAttribute ("dbMain"), 0.792, 1.0e-6);
    EXPECT_NEAR (xml->getDoubleAttribute ("dbAmount"), 0.7, 1.0e-6);

    result = render ({ file ("in.wav").getFullPathName(),
                       "-o",
                       file ("from-state.wav").getFullPathName(),
                       "--state",
                       file ("preset.bin").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.errors;
    // Loading the state alone must report the saved level as -2.50 dB.
    EXPECT_TRUE (result.output.contains ("-2.50 dB")) << result.output;

    result = render ({ file ("in.wav").getFullPathName(),
                       "-o",
                       file ("from-options.wav").getFullPathName(),
                       "--level",
                       "-2.5",
                       "--sense",
                       "-40",
                       "--amount",
                       "70" });
    ASSERT_EQ (result.exitCode, 0) << result.errors;
    // The render from the state and the render from the plain options must match exactly.
    expectIdentical (read (file ("from-options.wav")), read (file ("from-state.wav")));

    // An option given with --state overrides the state's value.
    result = render ({ file ("in.wav").getFullPathName(),
                       "-o",
                       file ("override.wav").getFullPathName(),
                       "--state",
                       file ("preset.bin").getFullPathName(),
                       "--level",
                       "-6",
                       "--save-state",
                       file ("after.bin").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.errors;
    juce::MemoryBlock after;
    ASSERT_TRUE (file ("after.bin").loadFileAsData (after));
    const auto afterXml = juce::AudioProcessor::getXmlFromBinary (after.getData(), (int) after.getSize());
    ASSERT_NE (afterXml, nullptr);
    // The -6 given on the command line replaces the state's level (0.5), while Sense keeps the
    // state's -40, stored as 0.667.
    EXPECT_NEAR (afterXml->getDoubleAttribute ("dbMain"), 0.5, 1.0e-6);
    EXPECT_NEAR (afterXml->getDoubleAttribute ("dbSense"), 0.667, 1.0e-6);
}

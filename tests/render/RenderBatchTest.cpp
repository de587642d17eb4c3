/*
 * Drives the render tool end to end from the test's scratch folder: each test writes inputs with
 * the fixture's helpers, runs the tool with command-line options, then reads back the outputs,
 * plot images and console text to check them. The tests cover a mixed-format batch into one
 * folder, the default output name beside the input, the narrowing of level spread on the demo
 * material, and hosting a third-party VST2 plug-in with its own parameters.
 */
#include "RenderFixture.h"

#include "LevelStatistics.h"

#include <juce_graphics/juce_graphics.h>

namespace
{
/** FLAC material here is kept non-negative: JUCE's FLAC reader shifts negative samples left,
    which the sanitizers of the test build reject, while release builds read them fine. */
juce::AudioBuffer<float> rectified (juce::AudioBuffer<float> buffer)
{
    // Each sample is replaced by its absolute value in place; the buffer arrives by value, so the
    // caller's buffer is untouched and the rectified copy is returned.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, std::abs (buffer.getSample (channel, i)));

    return buffer;
}
} // namespace

TEST_F (RenderFixture, BatchWritesOneOutputPerInputInTheFolder)
{
    // Four inputs in four formats, each with its own seed, rate, channel count, length and depth,
    // so a mix-up between outputs shows in the checks below.
    write (file ("mono.wav"), speech (1, 48000.0, 2.0, 1), 48000.0, 24);
    write (file ("stereo.aiff"), speech (2, 44100.0, 1.5, 2), 44100.0, 16);
    // Only the FLAC input is rectified, for the reason given above rectified.
    write (file ("song.flac"), rectified (speech (2, 48000.0, 1.0, 3)), 48000.0, 24);
    write (file ("voice.ogg"), speech (1, 48000.0, 1.0, 4), 48000.0, 16);

    // Here -o and --plot each name a folder: the outputs are looked for in done and one image per
    // input in plots.
    const auto result = render ({ file ("mono.wav").getFullPathName(),
                                  file ("stereo.aiff").getFullPathName(),
                                  file ("song.flac").getFullPathName(),
                                  file ("voice.ogg").getFullPathName(),
                                  "-o",
                                  file ("done").getFullPathName(),
                                  "-j",
                                  "2",
                                  "--plot",
                                  file ("plots").getFullPathName() });
    // ASSERT stops the test on failure, so the reads below never run against files that were not
    // written; the tool's error text is printed with it.
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    struct Expected
    {
        const char* name;
        int channels, bitDepth;
        double sampleRate, seconds;
    };

    // Each keeps its rate, channels and depth (24 bits for the lossy Ogg Vorbis); a FLAC input
    // stays FLAC, the rest become WAV.
    for (const auto& expected : { Expected { "mono.wav", 1, 24, 48000.0, 2.0 },
                                  Expected { "stereo.wav", 2, 16, 44100.0, 1.5 },
                                  Expected { "song.flac", 2, 24, 48000.0, 1.0 },
                                  Expected { "voice.wav", 1, 24, 48000.0, 1.0 } })
    {
        double sampleRate = 0.0;
        int bitDepth = 0;
        // Reads the output back, filling in its rate and bit depth through the two pointers.
        const auto output = read (file ("done").getChildFile (expected.name), &sampleRate, &bitDepth);
        EXPECT_EQ (output.getNumChannels(), expected.channels) << expected.name;
        EXPECT_EQ (bitDepth, expected.bitDepth) << expected.name;
        EXPECT_EQ (sampleRate, expected.sampleRate) << expected.name;
        // Lengths may differ by one frame: for stereo.aiff that is 44100 × 1.5 = 66150 frames,
        // plus or minus one.
        EXPECT_NEAR (output.getNumSamples(), expected.sampleRate * expected.seconds, 1.0) << expected.name;
        // The output must not be silent: its peak across every channel has to pass 0.01.
        EXPECT_GT (output.getMagnitude (0, output.getNumSamples()), 0.01f) << expected.name;
        // The console output must name each written file by its full path.
        EXPECT_TRUE (result.output.contains (file ("done").getChildFile (expected.name).getFullPathName())) << result.output;
    }

    // Exactly four entries, files or folders, so nothing beyond the four outputs is left in the
    // output folder.
    EXPECT_EQ (file ("done").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4);
    // One plot per input; voice.png shows each plot is named after its input's stem.
    EXPECT_EQ (file ("plots").getNumberOfChildFiles (juce::File::findFiles), 4);
    EXPECT_TRUE (file ("plots/voice.png").existsAsFile());
}

TEST_F (RenderFixture, DefaultOutputSitsBesideTheInput)
{
    write (file ("take.flac"), rectified (speech (1, 48000.0, 1.0, 9)), 48000.0, 16);

    // With --quiet standard output stays empty, and with no -o the output is named after the input
    // with -kalvoren added, keeping the FLAC extension.
    const auto result = render ({ file ("take.flac").getFullPathName(), "--quiet" });
    ASSERT_EQ (result.exitCode, 0) << result.errors;
    EXPECT_TRUE (result.output.isEmpty()) << result.output;
    EXPECT_TRUE (file ("take-kalvoren.flac").existsAsFile());
}

// The material the README's demo makes: the render narrows the spread of its short-term levels.
TEST_F (RenderFixture, DemoMaterialComesOutWithANarrowerLevelSpread)
{
    const juce::File script (KALVOREN_DEMO_AUDIO_SCRIPT);

    // The demo material comes from a shell script that needs espeak-ng and sox at these fixed
    // paths; without both the test is skipped rather than failed.
    if (juce::File ("/usr/bin/espeak-ng").existsAsFile() && juce::File ("/usr/bin/sox").existsAsFile())
    {
        juce::ChildProcess make;
        ASSERT_TRUE (make.start (juce::StringArray { "bash", script.getFullPathName(), file ("demo.wav").getFullPathName() }));
        // Waits at most 60 seconds for the script to finish.
        make.waitForProcessToFinish (60000);
        ASSERT_EQ (make.getExitCode(), 0u);
    }
    else
    {
        GTEST_SKIP() << "espeak-ng and sox make the demo material; scripts/setup.sh installs them";
    }

    // Unlike the batch test, -o and --plot name single files here.
    const auto result = render ({ file ("demo.wav").getFullPathName(),
                                  "-o",
                                  file ("levelled.wav").getFullPathName(),
                                  "--plot",
                                  file ("levels.png").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    // Both buffers go through the same measurement, so their spreads compare directly; finish is
    // called before summarise.
    const auto measure = [] (const juce::AudioBuffer<float>& audio)
    {
        LevelStatistics statistics (48000.0);
        statistics.add (audio, audio, audio.getNumChannels(), audio.getNumSamples());
        statistics.finish();
        return statistics.summarise();
    };

    const auto before = measure (read (file ("demo.wav")));
    const auto after = measure (read (file ("levelled.wav")));

    // The passages lie more than 20 dB apart; levelled, the spread shrinks by at least 8 dB.
    EXPECT_GT (before.inputSpreadDb(), 20.0);
    // Example: a spread of 26 dB before must come out under 18 dB after.
    EXPECT_LT (after.inputSpreadDb(), before.inputSpreadDb() - 8.0);
    EXPECT_TRUE (result.output.contains ("level spread")) << result.output;

    // The image written by --plot must load and measure 1400 by 800 pixels.
    const auto plot = juce::ImageFileFormat::loadFrom (file ("levels.png"));
    ASSERT_TRUE (plot.isValid());
    EXPECT_EQ (plot.getWidth(), 1400);
    EXPECT_EQ (plot.getHeight(), 800);
}

// --plugin hosts any VST2 plug-in: its own parameters through --param, never Kalvoren's units.
TEST_F (RenderFixture, AnotherPluginIsHostedWithItsOwnParameters)
{
    const juce::File compressor ("/usr/lib/vst/ZamComp-vst.so");

    // Skipped when the third-party plug-in is not installed at its fixed path.
    if (! compressor.existsAsFile())
        GTEST_SKIP() << "zam-plugins provides the third-party VST2 plug-in; scripts/setup.sh installs it";

    write (file ("in.wav"), speech (2, 48000.0, 1.0, 12), 48000.0, 24);

    // --param sets one of the hosted plug-in's own parameters as NAME=VALUE; the plug-in's name
    // must then appear in the console output.
    auto result = render ({ file ("in.wav").getFullPathName(),
                            "-o",
                            file ("out.wav").getFullPathName(),
                            "--plugin",
                            compressor.getFullPathName(),
                            "--param",
                            "Threshold=0.2" });
    ASSERT_EQ (result.exitCode, 0) << result.errors;
    EXPECT_TRUE (result.output.contains ("ZamComp")) << result.output;
    EXPECT_EQ (read (file ("out.wav")).getNumChannels(), 2);

    // --sidechain is a Kalvoren option; the expected error says the hosted plug-in has no
    // parameter named SideChain, so the run must fail with exit code 2.
    result = render ({ file ("in.wav").getFullPathName(),
                       "-o",
                       file ("other.wav").getFullPathName(),
                       "--plugin",
                       compressor.getFullPathName(),
                       "--sidechain",
                       "50" });
    EXPECT_EQ (result.exitCode, 2);
    EXPECT_TRUE (result.errors.contains ("has no parameter named SideChain (use --param NAME=VALUE")) << result.errors;
    // The failure comes before any output file is created.
    EXPECT_FALSE (file ("other.wav").exists());
}

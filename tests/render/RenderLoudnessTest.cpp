#include "Ebur128Reference.h"
#include "FfmpegLoudness.h"
#include "LoudnessSignals.h"
#include "RenderFixture.h"

#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr double loudnessTolerance = 0.1; // LU
constexpr double peakTolerance = 0.2; // dB

// ffmpeg's loudness range also counts the short-term readings of the first 3 s, whose window
// is not yet full (its own 10 Hz readings reproduce its figure that way); libebur128 leaves
// them out. On the levelled demo material that moves the range by 0.16 to 0.3 LU, so the
// range is held to 0.3 LU here, and to 0.1 LU on the steady signals of the meter's tests.
constexpr double rangeTolerance = 0.3; // LU

/** Renders with a loudness target and reads what the tool reported and what ffmpeg measures. */
class RenderLoudness : public RenderFixture
{
protected:
    juce::var readReport (const juce::String& name) const
    {
        juce::var report;
        const auto result = juce::JSON::parse (file (name).loadFileAsString(), report);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return report;
    }

    static constexpr const char* noFfmpeg = "ffmpeg is the independent meter; scripts/setup.sh installs it";

    /** The tool's figures for one side of a file agree with ffmpeg's on the file itself. */
    static void expectAgreement (const juce::var& figures, const juce::File& audio)
    {
        const auto independent = FfmpegLoudness::measure (audio);
        ASSERT_TRUE (independent.has_value()) << audio.getFullPathName();
        EXPECT_NEAR ((double) figures["integratedLufs"], independent->integratedLufs, loudnessTolerance) << audio.getFileName();
        EXPECT_NEAR ((double) figures["loudnessRangeLu"], independent->rangeLu, rangeTolerance) << audio.getFileName();
        EXPECT_NEAR ((double) figures["truePeakDbtp"], independent->truePeakDbtp, peakTolerance) << audio.getFileName();
    }

    /** No hidden temporary file is left anywhere in the scratch folder. */
    void expectNoTemporaryFiles() const
    {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            EXPECT_FALSE (entry.getFile().getFileName().startsWith (".")) << entry.getFile().getFullPathName();
    }
};

/** The spoken demo material as demo.wav, made by the README's script. */
class RenderDemoLoudness : public RenderLoudness
{
protected:
    void SetUp() override
    {
        RenderLoudness::SetUp();

        if (! FfmpegLoudness::isInstalled())
            GTEST_SKIP() << noFfmpeg;

        if (! juce::File ("/usr/bin/espeak-ng").existsAsFile() || ! juce::File ("/usr/bin/sox").existsAsFile())
            GTEST_SKIP() << "espeak-ng and sox make the demo material; scripts/setup.sh installs them";

        juce::ChildProcess make;
        ASSERT_TRUE (make.start (
            juce::StringArray { "bash", juce::File (KALVOREN_DEMO_AUDIO_SCRIPT).getFullPathName(), file ("demo.wav").getFullPathName() }));
        make.waitForProcessToFinish (60000);
        ASSERT_EQ (make.getExitCode(), 0u);
    }
};
} // namespace

// The spoken demo material, levelled and delivered to EBU R128: the report's figures are
// ffmpeg's, before and after, and the output lands on -23 LUFS.
TEST_F (RenderDemoLoudness, DemoMaterialReachesTheEbuTargetAndItsFiguresAgreeWithFfmpeg)
{
    const auto result = render ({ file ("demo.wav").getFullPathName(),
                                  "-o",
                                  file ("ebu.wav").getFullPathName(),
                                  "--target",
                                  "ebu",
                                  "--report",
                                  file ("report.json").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    const auto report = readReport ("report.json");
    const auto demo = report["files"][0];
    expectAgreement (demo["inputFigures"], file ("demo.wav"));
    expectAgreement (demo["outputFigures"], file ("ebu.wav"));

    const auto delivered = FfmpegLoudness::measure (file ("ebu.wav"));
    ASSERT_TRUE (delivered.has_value());
    EXPECT_NEAR (delivered->integratedLufs, -23.0, loudnessTolerance);
    EXPECT_FALSE ((bool) demo["loudnessGain"]["heldByTruePeakCeiling"]);

    // The rider narrows the loudness range, which is what it is for.
    EXPECT_LT ((double) demo["outputFigures"]["loudnessRangeLu"], (double) demo["inputFigures"]["loudnessRangeLu"] - 10.0);

    for (const auto* line : { "loudness       ", "loudness range ", "true peak      ", "max short-term ", "to the target -23.0 LUFS" })
        EXPECT_TRUE (result.output.contains (line)) << line << "\n" << result.output;

    expectNoTemporaryFiles();
}

// Synthetic speech peaks high above its loudness: at -16 LUFS it would peak above 0 dBTP, so
// without the limiter the gain stops at the -1 dBTP ceiling, and the summary and the report
// say what was reached.
TEST_F (RenderDemoLoudness, DemoMaterialAtThePodcastTargetIsHeldAtTheCeiling)
{
    const auto result = render ({ file ("demo.wav").getFullPathName(),
                                  "-o",
                                  file ("podcast.wav").getFullPathName(),
                                  "--loudness",
                                  "-16",
                                  "--limiter",
                                  "off",
                                  "--report",
                                  file ("report.json").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    const auto gain = readReport ("report.json")["files"][0]["loudnessGain"];
    ASSERT_TRUE ((bool) gain["heldByTruePeakCeiling"]) << juce::JSON::toString (gain);

    const auto delivered = FfmpegLoudness::measure (file ("podcast.wav"));
    ASSERT_TRUE (delivered.has_value());
    EXPECT_NEAR (delivered->truePeakDbtp, -1.0, peakTolerance);
    EXPECT_NEAR (delivered->integratedLufs, (double) gain["reachedLufs"], loudnessTolerance);
    EXPECT_LT ((double) gain["reachedLufs"], -16.5);

    const auto reached = juce::String ((double) gain["reachedLufs"], 1);
    EXPECT_TRUE (
        result.output.contains ("held by the -1.0 dBTP true-peak ceiling: reached " + reached + " LUFS, not the target -16.0 LUFS"))
        << result.output;
}

// With the limiter, the podcast target is reached on the demo material: the gain takes it to
// -16 LUFS and the limiter holds the peaks that stood in the way at -1 dBTP.
TEST_F (RenderDemoLoudness, DemoMaterialReachesThePodcastTargetWithTheLimiter)
{
    const auto result = render ({ file ("demo.wav").getFullPathName(),
                                  "-o",
                                  file ("podcast.wav").getFullPathName(),
                                  "--target",
                                  "podcast",
                                  "--report",
                                  file ("report.json").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    const auto delivered = FfmpegLoudness::measure (file ("podcast.wav"));
    ASSERT_TRUE (delivered.has_value());
    EXPECT_NEAR (delivered->integratedLufs, -16.0, loudnessTolerance);
    EXPECT_LE (delivered->truePeakDbtp, -1.0);

    const auto entry = readReport ("report.json")["files"][0];
    EXPECT_FALSE ((bool) entry["loudnessGain"]["heldByTruePeakCeiling"]);
    EXPECT_GT ((double) entry["limiter"]["largestReductionDb"], 1.0) << juce::JSON::toString (entry);
    EXPECT_GT ((double) entry["limiter"]["shareReducedOver1Db"], 0.0);
    EXPECT_TRUE (result.output.contains ("held peaks at the -1.0 dBTP ceiling: largest reduction")) << result.output;
    expectNoTemporaryFiles();
}

// Material whose peaks leave room lands on the target, measured by ffmpeg.
TEST_F (RenderLoudness, PinkNoiseLandsOnMinus16)
{
    if (! FfmpegLoudness::isInstalled())
        GTEST_SKIP() << noFfmpeg;

    write (file ("pink.wav"), LoudnessSignals::pinkNoise (2, 48000.0, 20.0, -30.0, 21), 48000.0, 24);

    const auto result = render ({ file ("pink.wav").getFullPathName(), "-o", file ("out.flac").getFullPathName(), "--loudness", "-16" });
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    const auto delivered = FfmpegLoudness::measure (file ("out.flac"));
    ASSERT_TRUE (delivered.has_value());
    EXPECT_NEAR (delivered->integratedLufs, -16.0, loudnessTolerance);
    EXPECT_LT (delivered->truePeakDbtp, -1.0);
    EXPECT_TRUE (result.output.contains ("to the target -16.0 LUFS")) << result.output;
}

// Silence and near-silence have no loudness to correct: a clear message and no gain, in a
// batch whose report holds both, with the settings as presets and options resolved them.
TEST_F (RenderLoudness, SilenceGetsItsMessageAndNoGain)
{
    juce::AudioBuffer<float> silence (1, 48000 * 4);
    silence.clear();
    write (file ("silence.wav"), silence, 48000.0, 16);
    write (file ("hiss.wav"), LoudnessSignals::pinkNoise (1, 48000.0, 4.0, -85.0, 5), 48000.0, 24);

    const auto result = render ({ file ("silence.wav").getFullPathName(),
                                  file ("hiss.wav").getFullPathName(),
                                  "-o",
                                  file ("out").getFullPathName(),
                                  "--target",
                                  "podcast",
                                  "--loudness",
                                  "-18",
                                  "--true-peak",
                                  "-2",
                                  "--report",
                                  file ("report.json").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.errors;
    const juce::String message ("none: too quiet to measure (no loudness above the -70 LUFS gate), so not raised to -18.0 LUFS");
    EXPECT_NE (result.output.indexOf (message), result.output.lastIndexOf (message)) << "once for each file\n" << result.output;

    const auto output = read (file ("out/silence.wav"));
    EXPECT_EQ (output.getMagnitude (0, output.getNumSamples()), 0.0f);

    const auto report = readReport ("report.json");
    const auto target = report["settings"]["loudnessTarget"];
    EXPECT_EQ (target["preset"].toString(), "podcast");
    EXPECT_EQ ((double) target["integratedLufs"], -18.0);
    EXPECT_EQ ((double) target["truePeakCeilingDbtp"], -2.0);

    for (int index = 0; index < 2; ++index)
    {
        const auto entry = report["files"][index];
        EXPECT_EQ (entry["status"].toString(), "done");
        EXPECT_FALSE ((bool) entry["loudnessGain"]["applied"]);
        EXPECT_EQ ((double) entry["loudnessGain"]["gainDb"], 0.0);
        EXPECT_TRUE (entry["outputFigures"]["integratedLufs"].isVoid()) << juce::JSON::toString (entry);
    }
}

// A batch's report lists every file with every field; one at a rate whose loudness cannot be
// measured fails, is in the report with its error, and leaves no file behind.
TEST_F (RenderLoudness, ReportListsEveryFileWithEveryFieldFailedOnesIncluded)
{
    write (file ("good.wav"), speech (2, 48000.0, 3.0, 1), 48000.0, 24);
    juce::AudioBuffer<float> eightHertz (1, 16);
    eightHertz.clear();
    eightHertz.setSample (0, 8, 0.5f);
    write (file ("bad.wav"), eightHertz, 8.0, 16);

    // Without the limiter the gain is one static figure, so what it reaches is known exactly.
    const auto result = render ({ file ("good.wav").getFullPathName(),
                                  file ("bad.wav").getFullPathName(),
                                  "-o",
                                  file ("out").getFullPathName(),
                                  "--loudness",
                                  "-20",
                                  "--limiter",
                                  "off",
                                  "--report",
                                  file ("report.json").getFullPathName(),
                                  "--quiet" });
    EXPECT_EQ (result.exitCode, 1) << result.errors;
    EXPECT_TRUE (result.output.isEmpty()) << result.output;
    EXPECT_TRUE (result.errors.contains ("bad.wav: cannot measure the loudness of 1 channels at 8 Hz")) << result.errors;

    const auto report = readReport ("report.json");
    ASSERT_TRUE (report.isObject());

    for (const auto* name : { "tool", "toolVersion", "plugin", "settings", "started", "seconds", "status", "exitCode", "error", "files" })
        EXPECT_TRUE (report.hasProperty (name)) << name;

    EXPECT_EQ (report["toolVersion"].toString(), KALVOREN_VERSION);
    EXPECT_EQ (report["plugin"]["name"].toString(), "Kalvoren");
    EXPECT_TRUE (report["plugin"]["version"].toString().startsWith (KALVOREN_VERSION));
    EXPECT_EQ (report["status"].toString(), "failed");
    EXPECT_EQ ((int) report["exitCode"], 1);
    EXPECT_EQ (report["settings"]["parameters"].size(), 5);
    ASSERT_EQ (report["files"].size(), 2);

    const auto good = report["files"][0];
    const auto bad = report["files"][1];

    for (const auto* name : { "input",
                              "output",
                              "plot",
                              "status",
                              "error",
                              "seconds",
                              "sampleRate",
                              "channels",
                              "durationSeconds",
                              "outputFormat",
                              "outputBitDepth",
                              "inputFigures",
                              "outputFigures",
                              "rideGain",
                              "loudnessGain",
                              "limiter",
                              "samplesClipped",
                              "speed" })
    {
        EXPECT_TRUE (good.hasProperty (name)) << name;
        EXPECT_TRUE (bad.hasProperty (name)) << name;
    }

    for (const auto* name : { "integratedLufs",
                              "loudnessRangeLu",
                              "truePeakDbtp",
                              "maxShortTermLufs",
                              "samplePeakDbfs",
                              "levelSpreadDb",
                              "levelLowDbfs",
                              "levelHighDbfs" })
    {
        EXPECT_TRUE (good["inputFigures"].hasProperty (name)) << name;
        EXPECT_TRUE (good["outputFigures"].hasProperty (name)) << name;
    }

    EXPECT_EQ (good["status"].toString(), "done");
    EXPECT_TRUE (good["error"].isVoid());
    EXPECT_NEAR ((double) good["outputFigures"]["integratedLufs"], -20.0, loudnessTolerance);
    EXPECT_NEAR ((double) good["loudnessGain"]["reachedLufs"], -20.0, 1.0e-6);
    EXPECT_GT ((double) good["seconds"], 0.0);

    EXPECT_EQ (bad["status"].toString(), "failed");
    EXPECT_TRUE (bad["error"].toString().contains ("cannot measure the loudness")) << bad["error"].toString();
    EXPECT_TRUE (bad["outputFigures"].isVoid());
    EXPECT_EQ ((double) bad["sampleRate"], 8.0);

    EXPECT_TRUE (file ("out/good.wav").existsAsFile());
    EXPECT_FALSE (file ("out/bad.wav").exists());
    expectNoTemporaryFiles();
}

namespace
{
/** Impulses at -20 dBFS every 0.2 s over quiet pink noise. */
juce::AudioBuffer<float> clicksOnNoise (int channels, double sampleRate, double seconds)
{
    auto buffer = LoudnessSignals::pinkNoise (channels, sampleRate, seconds, -40.0, 9);

    for (int i = 0; i < buffer.getNumSamples(); i += (int) (sampleRate / 5.0))
        for (int channel = 0; channel < channels; ++channel)
            buffer.setSample (channel, i, 0.1f);

    return buffer;
}

/** Silence with one sample at full scale in the middle. */
juce::AudioBuffer<float> oneLoudPeakInSilence (int channels, double sampleRate, double seconds)
{
    juce::AudioBuffer<float> buffer (channels, (int) (sampleRate * seconds));
    buffer.clear();
    buffer.setSample (0, buffer.getNumSamples() / 2, 1.0f);
    return buffer;
}

struct LimitedCase
{
    friend void PrintTo (const LimitedCase& testCase, std::ostream* stream) { *stream << testCase.name; }

    const char* name;
    std::function<juce::AudioBuffer<float> (double sampleRate)> make;
    double sampleRate;
    int bitDepth;
    double targetLufs, ceilingDbtp;
    enum class Outcome
    {
        reached,
        heldByReduction
    } outcome = Outcome::reached;
};

class RenderLimitedTarget : public RenderLoudness, public ::testing::WithParamInterface<LimitedCase>
{
};
} // namespace

// Each output, as libebur128 reads the written file, lands within 0.1 LU of the target, or
// says plainly why not, and never has a true peak above the ceiling.
TEST_P (RenderLimitedTarget, ReachesTheTargetWithinTheCeiling)
{
    const auto& testCase = GetParam();
    write (file ("in.wav"), testCase.make (testCase.sampleRate), testCase.sampleRate, 24);

    const auto result = render ({ file ("in.wav").getFullPathName(),
                                  "-o",
                                  file ("out.wav").getFullPathName(),
                                  "--bit-depth",
                                  juce::String (testCase.bitDepth),
                                  "--loudness",
                                  juce::String (testCase.targetLufs),
                                  "--true-peak",
                                  juce::String (testCase.ceilingDbtp),
                                  "--report",
                                  file ("report.json").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    double sampleRate = 0.0;
    int bitDepth = 0;
    const auto delivered = Ebur128Reference::measure (read (file ("out.wav"), &sampleRate, &bitDepth), testCase.sampleRate);
    EXPECT_EQ (bitDepth, testCase.bitDepth);
    EXPECT_LE (delivered.truePeakDbtp, testCase.ceilingDbtp) << result.output;

    const auto gain = readReport ("report.json")["files"][0]["loudnessGain"];
    EXPECT_EQ ((bool) gain["heldByLimiterReduction"], testCase.outcome == LimitedCase::Outcome::heldByReduction)
        << juce::JSON::toString (gain);

    switch (testCase.outcome)
    {
        case LimitedCase::Outcome::reached:
            EXPECT_NEAR (delivered.integratedLufs, testCase.targetLufs, loudnessTolerance) << result.output;
            break;
        case LimitedCase::Outcome::heldByReduction:
            EXPECT_LT (delivered.integratedLufs, testCase.targetLufs - 0.5);
            EXPECT_NEAR (delivered.integratedLufs, (double) gain["reachedLufs"], loudnessTolerance);
            EXPECT_TRUE (result.output.contains ("held where the limiter would reduce peaks by more than 12 dB")) << result.output;
            break;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Materials,
    RenderLimitedTarget,
    ::testing::Values (
        LimitedCase { "SpeechStereo48k24Bit", [] (double rate) { return speechBuffer (2, rate, 20.0, 31); }, 48000.0, 24, -16.0, -1.0 },
        LimitedCase { "SpeechMono44k16Bit", [] (double rate) { return speechBuffer (1, rate, 20.0, 32); }, 44100.0, 16, -16.0, -1.0 },
        LimitedCase { "SpeechStereo96kFloat", [] (double rate) { return speechBuffer (2, rate, 10.0, 33); }, 96000.0, 32, -14.0, -1.0 },
        LimitedCase { "ClicksOnNoise48k16Bit", [] (double rate) { return clicksOnNoise (2, rate, 10.0); }, 48000.0, 16, -16.0, -2.0 },
        // A sine held at -12 dBTP can be no louder than about -12 LUFS: -5 would need endless limiting.
        LimitedCase { "FullScaleSineAboveItsCeiling",
                      [] (double rate) { return LoudnessSignals::sine (2, rate, 5.0, 997.0, 0.0); },
                      48000.0,
                      24,
                      -5.0,
                      -12.0,
                      LimitedCase::Outcome::heldByReduction },
        // One sample at full scale in 5 s reads about -40 LUFS: raising that to -16 would take
        // 24 dB off the peak, so the gain stops where the limiter takes 12 dB.
        LimitedCase { "OneLoudPeakInSilence",
                      [] (double rate) { return oneLoudPeakInSilence (1, rate, 5.0); },
                      44100.0,
                      16,
                      -16.0,
                      -1.0,
                      LimitedCase::Outcome::heldByReduction }),
    [] (const auto& info) { return std::string (info.param.name); });

// Without a loudness target a fixed-point output still never clips: the ride toward a Level of
// 0 dB overshoots full scale on speech, and the limiter holds it at the -1 dBTP ceiling, and the
// summary says what the limiter did.
TEST_F (RenderLoudness, FixedPointOutputsAreHeldAtTheCeilingWithoutATarget)
{
    write (file ("speech.wav"), speech (2, 48000.0, 10.0, 41), 48000.0, 24);

    const auto result = render ({ file ("speech.wav").getFullPathName(),
                                  "-o",
                                  file ("out.wav").getFullPathName(),
                                  "--level",
                                  "0",
                                  "--report",
                                  file ("report.json").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    EXPECT_LE (Ebur128Reference::measure (read (file ("out.wav")), 48000.0).truePeakDbtp, -1.0);

    const auto entry = readReport ("report.json")["files"][0];
    EXPECT_EQ ((int) entry["samplesClipped"], 0);
    EXPECT_GT ((double) entry["limiter"]["largestReductionDb"], 1.0) << juce::JSON::toString (entry);
    EXPECT_TRUE (result.output.contains ("limiter        held peaks at the -1.0 dBTP ceiling")) << result.output;

    // --limiter off keeps the old behaviour: the same ride goes over the ceiling.
    const auto unlimited = render (
        { file ("speech.wav").getFullPathName(), "-o", file ("unlimited.wav").getFullPathName(), "--level", "0", "--limiter", "off" });
    ASSERT_EQ (unlimited.exitCode, 0) << unlimited.errors;
    EXPECT_GT (Ebur128Reference::measure (read (file ("unlimited.wav")), 48000.0).truePeakDbtp, -0.5) << unlimited.output;
}

namespace
{
struct BadSampleCase
{
    friend void PrintTo (const BadSampleCase& testCase, std::ostream* stream) { *stream << testCase.name; }

    const char* name;
    float value;
    std::vector<std::string> options;
};

class RenderBypassedBadSample : public RenderLoudness, public ::testing::WithParamInterface<BadSampleCase>
{
protected:
    ToolProcess::Result renderBypassed (const juce::String& input, const juce::String& output) const
    {
        juce::StringArray arguments { file (input).getFullPathName(), "-o", file (output).getFullPathName(), "--bypass" };

        for (const auto& option : GetParam().options)
            arguments.add (option);

        return render (arguments);
    }
};
} // namespace

// With Enable off the plug-in passes every sample on, one NaN, infinite or absurdly loud
// sample included. On the way to a loudness target such a sample becomes silence, as the
// plug-in makes it when on, so it sets neither the gain nor the limiting, and is never
// written at full scale of either sign: the output is exactly the one rendered from the input
// with that sample silenced. The summary counts and locates it.
TEST_P (RenderBypassedBadSample, IsSilencedAndSetsNoGain)
{
    constexpr int frame = 96000;
    auto audio = speech (2, 48000.0, 4.0, 51);
    audio.setSample (1, frame, 0.0f);
    write (file ("silenced.wav"), audio, 48000.0, 32);
    audio.setSample (1, frame, GetParam().value);
    write (file ("in.wav"), audio, 48000.0, 32);

    const auto expected = renderBypassed ("silenced.wav", "expected.wav");
    ASSERT_EQ (expected.exitCode, 0) << expected.errors;
    const auto result = renderBypassed ("in.wav", "out.wav");
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    EXPECT_TRUE (result.output.contains ("the input holds 1 NaN, infinite or absurdly loud sample, the first at 0:02.0 (frame 96000)"))
        << result.output;
    EXPECT_FALSE (result.output.contains ("the output holds")) << result.output;

    const auto delivered = read (file ("out.wav"));
    const auto wanted = read (file ("expected.wav"));
    ASSERT_EQ (delivered.getNumSamples(), wanted.getNumSamples());
    ASSERT_EQ (delivered.getNumChannels(), 2);
    int differing = 0;

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < delivered.getNumSamples(); ++i)
            differing += delivered.getSample (channel, i) != wanted.getSample (channel, i) ? 1 : 0;

    EXPECT_EQ (differing, 0) << result.output;
    EXPECT_EQ (delivered.getSample (1, frame), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (
    Samples,
    RenderBypassedBadSample,
    ::testing::Values (BadSampleCase { "InfinityToFloat", std::numeric_limits<float>::infinity(), { "--loudness", "-16" } },
                       BadSampleCase { "HugeTo16Bit", 1.0e30f, { "--loudness", "-16", "--bit-depth", "16" } },
                       BadSampleCase { "NegativeHugeWithoutLimiter", -1.0e30f, { "--loudness", "-16", "--limiter", "off" } },
                       BadSampleCase { "NaNTo24Bit", std::numeric_limits<float>::quiet_NaN(), { "--target", "ebu", "--bit-depth", "24" } }),
    [] (const auto& info) { return std::string (info.param.name); });

#include "RenderFixture.h"

#include <csignal>
#include <thread>

namespace
{
/** An input long enough that a render is certainly still running when the test steps in. */
class RenderInterrupt : public RenderFixture
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();

        // Twenty minutes at 16 kHz: a quiet tone keeps the file cheap to write.
        const double sampleRate = 16000.0;
        juce::AudioBuffer<float> block (1, 16000);

        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (0, i, 0.1f * std::sin (0.2f * (float) i));

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file ("long.wav").createOutputStream().release(), sampleRate, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);

        for (int second = 0; second < 20 * 60; ++second)
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()));

        file ("out.wav").replaceWithText ("the previous result");
    }

    /** Waits until the render has started writing a temporary file; returns its name. */
    juce::String waitForTemporaryFile (const juce::String& prefix = ".out_temp") const
    {
        for (int attempt = 0; attempt < 60000; ++attempt)
        {
            for (const auto& name : listFolder())
                if (name.startsWith (prefix) && file (name).getSize() > 100000)
                    return name;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return {};
    }

    juce::StringArray arguments() const
    {
        return { file ("long.wav").getFullPathName(), "-o", file ("out.wav").getFullPathName(), "--force" };
    }

    /** Without the limiter a 16-bit output is written while the ride runs, through its own temporary file. */
    juce::StringArray directArguments() const
    {
        auto direct = arguments();
        direct.addArray ({ "--limiter", "off" });
        return direct;
    }
};
} // namespace

TEST_F (RenderInterrupt, KilledMidRenderLeavesTheTargetUntouched)
{
    ToolProcess process (KALVOREN_RENDER_TOOL, folder);
    process.start (directArguments());

    const auto temporary = waitForTemporaryFile();
    ASSERT_TRUE (temporary.isNotEmpty()) << "the render never started writing";

    process.sendSignal (SIGKILL);
    const auto result = process.wait();
    EXPECT_EQ (result.exitCode, -SIGKILL);

    // The old result is intact; what was written so far sits only in the hidden temporary file.
    EXPECT_EQ (file ("out.wav").loadFileAsString(), "the previous result");
    EXPECT_TRUE (file (temporary).existsAsFile());
}

TEST_F (RenderInterrupt, InterruptedRenderRemovesItsTemporaryFileAndSaysSo)
{
    ToolProcess process (KALVOREN_RENDER_TOOL, folder);
    process.start (directArguments());

    ASSERT_TRUE (waitForTemporaryFile().isNotEmpty()) << "the render never started writing";

    process.sendSignal (SIGINT);
    const auto result = process.wait();

    EXPECT_EQ (result.exitCode, 130) << result.errors;
    EXPECT_TRUE (result.errors.contains ("interrupted; out.wav not written")) << result.errors;
    EXPECT_EQ (file ("out.wav").loadFileAsString(), "the previous result");
    EXPECT_EQ (listFolder(), juce::StringArray ({ "long.wav", "out.wav" }));
}

// With a loudness target the ride goes to a float file first; interrupted, neither it nor the
// output's temporary file stays, and the report records the interruption.
TEST_F (RenderInterrupt, InterruptedLoudnessRenderRemovesItsFloatFileAndReportsIt)
{
    ToolProcess process (KALVOREN_RENDER_TOOL, folder);
    auto loudnessArguments = arguments();
    loudnessArguments.addArray ({ "--loudness", "-16", "--report", file ("report.json").getFullPathName() });
    process.start (loudnessArguments);

    ASSERT_TRUE (waitForTemporaryFile (".out-ridden_temp").isNotEmpty()) << "the render never started writing";

    process.sendSignal (SIGTERM);
    const auto result = process.wait();

    EXPECT_EQ (result.exitCode, 130) << result.errors;
    EXPECT_EQ (file ("out.wav").loadFileAsString(), "the previous result");
    EXPECT_EQ (listFolder(), juce::StringArray ({ "long.wav", "out.wav", "report.json" }));

    juce::var report;
    ASSERT_TRUE (juce::JSON::parse (file ("report.json").loadFileAsString(), report).wasOk());
    EXPECT_EQ (report["status"].toString(), "interrupted");
    EXPECT_EQ (report["files"][0]["status"].toString(), "interrupted");
    EXPECT_EQ (report["files"][0]["error"].toString(), "interrupted");
}

#include "RenderFixture.h"

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int written = 48000; // one second

/** Where a header keeps its frame count, and how to change it. */
struct HeaderEdit
{
    /** The bytes of the file, the header's frame count set to `frames` (for WAV through the data size). */
    static void setFrames (juce::MemoryBlock& bytes, const juce::String& extension, juce::uint32 frames, int bytesPerFrame)
    {
        auto* data = static_cast<char*> (bytes.getData());
        const bool wav = extension == ".wav";
        const auto position = findChunk (bytes, wav ? "data" : "COMM");
        ASSERT_GE (position, 0);

        if (wav)
        {
            const auto size = frames == 0xffffffffu ? frames : frames * (juce::uint32) bytesPerFrame;
            const auto littleEndian = juce::ByteOrder::swapIfBigEndian (size);
            std::memcpy (data + position + 4, &littleEndian, 4);
        }
        else
        {
            // COMM: id, size, channels (2 bytes), then the frame count; SSND's size counts its
            // offset and block-size fields (8 bytes) and the frames. Both big-endian.
            const auto frameCount = juce::ByteOrder::swapIfLittleEndian (frames);
            std::memcpy (data + position + 10, &frameCount, 4);

            const auto sound = findChunk (bytes, "SSND");
            ASSERT_GE (sound, 0);
            const auto size = juce::ByteOrder::swapIfLittleEndian (
                (juce::uint32) juce::jmin ((juce::uint64) 0xffffffffu, 8u + (juce::uint64) frames * (juce::uint64) bytesPerFrame));
            std::memcpy (data + sound + 4, &size, 4);
        }
    }

    static int findChunk (const juce::MemoryBlock& bytes, const char* id)
    {
        const auto* data = static_cast<const char*> (bytes.getData());

        for (int i = 0; i + 4 <= (int) bytes.getSize(); ++i)
            if (std::memcmp (data + i, id, 4) == 0)
                return i;

        return -1;
    }
};

struct DamagedCase
{
    friend void PrintTo (const DamagedCase& testCase, std::ostream* stream) { *stream << testCase.name; }

    const char* name;
    const char* extension;
    juce::uint32 headerFrames; // what the header is made to claim
    int bytesCut; // taken off the end of the file
    int framesHeld; // what the render must hold
    bool noted; // the summary says the header claimed more
};

class RenderDamagedFile : public RenderFixture, public ::testing::WithParamInterface<DamagedCase>
{
};
} // namespace

// A header that claims more than the file holds renders what the file holds, says so, and
// never reads past the end; with a loudness target too, which writes a float copy first.
TEST_P (RenderDamagedFile, RendersWhatTheFileHolds)
{
    const auto& testCase = GetParam();
    const auto input = file (juce::String ("in") + testCase.extension);
    write (input, speech (2, rate, (double) written / rate, 5), rate, 16);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (input.loadFileAsData (bytes));
    HeaderEdit::setFrames (bytes, testCase.extension, testCase.headerFrames, 4);
    bytes.setSize (bytes.getSize() - (size_t) testCase.bytesCut);
    ASSERT_TRUE (input.replaceWithData (bytes.getData(), bytes.getSize()));

    for (const auto* mode : { "plain", "target" })
    {
        const auto output = file (juce::String ("out-") + mode + ".wav");
        juce::StringArray arguments {
            input.getFullPathName(), "-o", output.getFullPathName(), "--report", file ("report.json").getFullPathName(), "--force"
        };

        if (juce::String (mode) == "target")
            arguments.addArray (juce::StringArray { "--loudness", "-20" });

        const auto result = render (arguments);
        ASSERT_EQ (result.exitCode, 0) << mode << "\n" << result.errors;
        EXPECT_EQ (read (output).getNumSamples(), testCase.framesHeld) << mode;
        EXPECT_EQ (result.output.contains ("(cut short); rendered what it holds"), testCase.noted) << mode << "\n" << result.output;

        juce::var report;
        ASSERT_TRUE (juce::JSON::parse (file ("report.json").loadFileAsString(), report).wasOk());
        EXPECT_EQ ((juce::int64) report["files"][0]["frames"], (juce::int64) testCase.framesHeld);
        EXPECT_EQ (report["files"][0]["headerFrames"].isVoid(), ! testCase.noted);
    }
}

INSTANTIATE_TEST_SUITE_P (Headers,
                          RenderDamagedFile,
                          ::testing::Values (
                              // A recorder that stopped before finishing: the data size left at its largest.
                              DamagedCase { "WavUnfinishedDataSize", ".wav", 0xffffffffu, 0, written, true },
                              DamagedCase { "WavClaimsAnHour", ".wav", 3600u * 48000u, 0, written, true },
                              // Cut off mid-frame: only whole frames count.
                              DamagedCase { "WavTruncatedMidFrame", ".wav", written, 4 * 1000 + 2, written - 1001, true },
                              DamagedCase { "WavShortByAFewFrames", ".wav", written, 4 * 3, written - 3, true },
                              DamagedCase { "AiffClaimsAnHour", ".aiff", 3600u * 48000u, 0, written, true },
                              DamagedCase { "AiffTruncated", ".aiff", written, 4 * 500, written - 500, true },
                              // A header that claims less than the bytes hold is believed: the rest may be another chunk.
                              DamagedCase { "WavClaimsLess", ".wav", written - 100, 0, written - 100, false }),
                          [] (const auto& info) { return std::string (info.param.name); });

// NaN, infinite and absurdly loud input samples are reported plainly, how many and where, in
// place of loudness figures measured over them; with Enable off they reach the float output too.
TEST_F (RenderFixture, NonFiniteInputIsReportedInsteadOfItsLoudness)
{
    auto audio = speech (2, rate, 2.0, 8);
    audio.setSample (0, 24000, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (1, 30000, std::numeric_limits<float>::infinity());
    audio.setSample (0, 90000, -std::numeric_limits<float>::infinity());
    audio.setSample (1, 91000, 1.0e30f);
    write (file ("in.wav"), audio, rate, 32);

    const auto result = render ({ file ("in.wav").getFullPathName(),
                                  "-o",
                                  file ("out.wav").getFullPathName(),
                                  "--bypass",
                                  "--report",
                                  file ("report.json").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    EXPECT_TRUE (result.output.contains (
        "the input holds 4 NaN, infinite or absurdly loud samples, the first at 0:00.5 (frame 24000); its loudness cannot be measured"))
        << result.output;
    EXPECT_TRUE (result.output.contains ("the output holds 4 NaN, infinite or absurdly loud samples")) << result.output;
    EXPECT_TRUE (result.output.contains ("loudness       not measured        not measured")) << result.output;

    juce::var report;
    ASSERT_TRUE (juce::JSON::parse (file ("report.json").loadFileAsString(), report).wasOk());
    const auto entry = report["files"][0];
    EXPECT_TRUE (entry["inputFigures"].isVoid());
    EXPECT_EQ ((int) entry["inputNonFiniteSamples"]["count"], 4);
    EXPECT_EQ ((int) entry["inputNonFiniteSamples"]["firstFrame"], 24000);
}

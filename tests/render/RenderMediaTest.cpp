#include "FfmpegLoudness.h"
#include "RenderFixture.h"

#include <cstdlib>
#include <string>
#include <vector>

// Files as podcasters have them, made with Debian's ffmpeg at test time: what the tool reads
// from each, what it writes, and what it keeps.
namespace
{
constexpr double sourceRate = 48000.0;
constexpr double sourceSeconds = 8.0;
constexpr double podcastLufs = -16.0, podcastCeilingDbtp = -1.0;

struct MediaCase
{
    friend void PrintTo (const MediaCase& testCase, std::ostream* stream) { *stream << testCase.name; }

    const char* name;
    const char* input;
    // ffmpeg's arguments that make the input from source.wav (and cover.png, chapters.txt).
    std::vector<std::string> make;
    const char* output; // what the tool writes without -o
    const char* codec;
    bool coverAndChapters, video;
};

const MediaCase mediaCases[] = {
    { "Mp3WithTagsCoverAndChapters",
      "episode.mp3",
      { "-i",           "@source.wav",    "-i",   "@cover.png",    "-i",   "@chapters.txt", "-map",
        "0:a",          "-map",           "1",    "-map_metadata", "2",    "-map_chapters", "2",
        "-c:a",         "libmp3lame",     "-b:a", "128k",          "-c:v", "copy",          "-disposition:v",
        "attached_pic", "-id3v2_version", "3" },
      "episode-kalvoren.mp3",
      "mp3",
      true,
      false },
    { "AacInM4a",
      "call.m4a",
      { "-i", "@source.wav", "-c:a", "aac", "-b:a", "96k", "-metadata", "title=Call" },
      "call-kalvoren.m4a",
      "aac",
      false,
      false },
    { "OggOpus",
      "note.opus",
      { "-i", "@source.wav", "-c:a", "libopus", "-b:a", "48k", "-metadata", "title=Note" },
      "note-kalvoren.opus",
      "opus",
      false,
      false },
    { "H264AndAacInMp4",
      "clip.mp4",
      { "-f",        "lavfi",       "-i",       "testsrc=s=160x120:r=25:d=8",
        "-i",        "@source.wav", "-map",     "0:v",
        "-map",      "1:a",         "-c:v",     "libx264",
        "-preset",   "ultrafast",   "-pix_fmt", "yuv420p",
        "-c:a",      "aac",         "-b:a",     "96k",
        "-metadata", "title=Clip" },
      "clip-kalvoren.mp4",
      "aac",
      false,
      true },
};

/** Runs a command through the shell; its exit status. */
int shell (const juce::String& command) { return std::system (command.toRawUTF8()); }

juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

juce::String readCommand (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    const auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return text;
}

/** ffprobe's view of a file: format with its tags, streams, chapters. */
juce::var probe (const juce::File& file)
{
    juce::var parsed;
    juce::JSON::parse (
        readCommand (
            { "ffprobe", "-v", "error", "-show_format", "-show_streams", "-show_chapters", "-of", "json", file.getFullPathName() }),
        parsed);
    return parsed;
}

/** The first audio stream as ffmpeg itself decodes it, interleaved float. */
std::vector<float> decodeWithFfmpeg (const juce::File& file, const juce::File& scratch)
{
    const auto raw = scratch.getSiblingFile (file.getFileName() + ".f32");
    EXPECT_EQ (shell ("ffmpeg -v error -y -i " + quoted (file) + " -map 0:a:0 -f f32le -c:a pcm_f32le " + quoted (raw)), 0);
    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    raw.deleteFile();
    std::vector<float> samples (bytes.getSize() / sizeof (float));
    std::memcpy (samples.data(), bytes.getData(), samples.size() * sizeof (float));
    return samples;
}

/** MD5 of a stream's packets, copied out unchanged. */
juce::String packetDigest (const juce::File& file, const juce::String& streamSpecifier)
{
    return readCommand (
               { "ffmpeg", "-v", "error", "-i", file.getFullPathName(), "-map", "0:" + streamSpecifier, "-c", "copy", "-f", "md5", "-" })
        .trim();
}

class RenderMedia : public RenderFixture, public ::testing::WithParamInterface<MediaCase>
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        ASSERT_TRUE (FfmpegLoudness::isInstalled());
        write (file ("source.wav"), speech (2, sourceRate, sourceSeconds, 21), sourceRate, 16);
        ASSERT_EQ (shell ("ffmpeg -v error -f lavfi -i color=c=orange:s=96x96 -frames:v 1 " + quoted (file ("cover.png"))), 0);
        file ("chapters.txt")
            .replaceWithText (";FFMETADATA1\ntitle=Episode 12\nartist=The Hosts\n"
                              "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=3000\ntitle=Welcome\n"
                              "[CHAPTER]\nTIMEBASE=1/1000\nSTART=3000\nEND=8000\ntitle=Interview\n");
    }

    juce::File makeInput (const MediaCase& testCase) const
    {
        juce::String command ("ffmpeg -v error -y");

        for (const auto& argument : testCase.make)
        {
            const auto text = juce::String::fromUTF8 (argument.c_str());
            command << " " << (text.startsWith ("@") ? quoted (file (text.substring (1))) : "'" + text + "'");
        }

        const auto input = file (testCase.input);
        EXPECT_EQ (shell (command + " " + quoted (input)), 0) << command;
        return input;
    }
};

juce::var firstStream (const juce::var& probed, const juce::String& type)
{
    for (const auto& stream : *probed["streams"].getArray())
        if (stream["codec_type"].toString() == type && (int) stream["disposition"]["attached_pic"] == 0)
            return stream;

    return {};
}
} // namespace

// The default output keeps the input's kind of file and everything in it; its loudness and
// true peak hold as decoded from the encoded file, and it lasts as long as the input.
TEST_P (RenderMedia, KeepsTheKindOfFileItsTagsAndItsLength)
{
    const auto& testCase = GetParam();
    const auto input = makeInput (testCase);
    const auto before = input.loadFileAsString();

    const auto result = render ({ input.getFullPathName(), "--target", "podcast" });
    ASSERT_EQ (result.exitCode, 0) << result.errors;
    EXPECT_EQ (input.loadFileAsString(), before);

    const auto output = file (testCase.output);
    ASSERT_TRUE (output.existsAsFile()) << result.output;
    const auto in = probe (input), out = probe (output);
    const auto audio = firstStream (out, "audio");
    EXPECT_EQ (audio["codec_name"].toString(), juce::String (testCase.codec));
    EXPECT_EQ (out["format"]["format_name"].toString(), in["format"]["format_name"].toString());
    // Ogg keeps its comments on the stream, the other containers on the file.
    const auto title = [] (const juce::var& probed)
    {
        const auto onFile = probed["format"]["tags"]["title"].toString();
        return onFile.isNotEmpty() ? onFile : firstStream (probed, "audio")["tags"]["title"].toString();
    };
    EXPECT_EQ (title (out), title (in));
    EXPECT_TRUE (title (out).isNotEmpty());

    // As long as the input, sample for sample, through ffmpeg's own gapless trimming.
    EXPECT_EQ (decodeWithFfmpeg (output, folder).size(), decodeWithFfmpeg (input, folder).size());

    const auto loudness = FfmpegLoudness::measure (output);
    ASSERT_TRUE (loudness.has_value());
    EXPECT_LE (loudness->truePeakDbtp, podcastCeilingDbtp + 0.05);
    EXPECT_NEAR (loudness->integratedLufs, podcastLufs, 0.3);
    EXPECT_TRUE (result.output.contains ("output figures are of the encoded file as decoded")) << result.output;

    if (testCase.coverAndChapters)
    {
        EXPECT_EQ (out["format"]["tags"]["artist"].toString(), "The Hosts");
        ASSERT_EQ (out["chapters"].size(), 2);

        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ (out["chapters"][i]["tags"]["title"].toString(), in["chapters"][i]["tags"]["title"].toString());
            EXPECT_EQ (out["chapters"][i]["start_time"].toString(), in["chapters"][i]["start_time"].toString());
            EXPECT_EQ (out["chapters"][i]["end_time"].toString(), in["chapters"][i]["end_time"].toString());
        }

        EXPECT_EQ (packetDigest (output, "v"), packetDigest (input, "v"));
        EXPECT_TRUE (packetDigest (output, "v").isNotEmpty());

        // ID3v2.3, and a LAME header carrying the encoder delay and padding.
        juce::MemoryBlock bytes;
        output.loadFileAsData (bytes);
        EXPECT_EQ (bytes[0], 'I');
        EXPECT_EQ (bytes[3], 3);
        EXPECT_NE (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()).find ("LAME"), std::string::npos);
    }

    if (testCase.video)
    {
        EXPECT_EQ (packetDigest (output, "v"), packetDigest (input, "v"));
        EXPECT_EQ (firstStream (out, "video")["codec_name"].toString(), "h264");
    }
}

// With Enable off the tool writes what it decoded: exactly what ffmpeg decodes from the file.
TEST_P (RenderMedia, DecodesAsFfmpegDoes)
{
    const auto input = makeInput (GetParam());
    const auto result =
        render ({ input.getFullPathName(), "-o", file ("decoded.wav").getFullPathName(), "--bypass", "--level", "0", "--bit-depth", "32" });
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    const auto expected = decodeWithFfmpeg (input, folder);
    const auto written = read (file ("decoded.wav"));
    ASSERT_EQ ((size_t) written.getNumSamples() * (size_t) written.getNumChannels(), expected.size());

    for (int frame = 0; frame < written.getNumSamples(); ++frame)
        for (int channel = 0; channel < written.getNumChannels(); ++channel)
            ASSERT_EQ (written.getSample (channel, frame), expected[(size_t) (frame * written.getNumChannels() + channel)])
                << "frame " << frame << ", channel " << channel;
}

INSTANTIATE_TEST_SUITE_P (Inputs,
                          RenderMedia,
                          ::testing::ValuesIn (mediaCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// WAV into MP3, M4A and Opus: each at its speech default bit rate, with the decoded true
// peak at or below the ceiling even where the encoder overshoots it.
TEST_F (RenderFixture, WritesEachLossyFormatUnderTheCeiling)
{
    auto loud = speech (2, sourceRate, sourceSeconds, 22);
    loud.applyGain (4.0f);
    write (file ("loud.wav"), loud, sourceRate, 24);

    for (const auto* format : { "mp3", "m4a", "opus" })
    {
        const auto output = file (juce::String ("loud.") + format);
        const auto result = render ({ file ("loud.wav").getFullPathName(),
                                      "-o",
                                      output.getFullPathName(),
                                      "--target",
                                      "podcast",
                                      "--report",
                                      file ("report.json").getFullPathName(),
                                      "--force" });
        ASSERT_EQ (result.exitCode, 0) << format << ": " << result.errors;

        const auto loudness = FfmpegLoudness::measure (output);
        ASSERT_TRUE (loudness.has_value()) << format;
        EXPECT_LE (loudness->truePeakDbtp, podcastCeilingDbtp + 0.05) << format;

        juce::var report;
        ASSERT_TRUE (juce::JSON::parse (file ("report.json").loadFileAsString(), report).wasOk());
        const auto entry = report["files"][0];
        EXPECT_NEAR ((double) entry["outputFigures"]["truePeakDbtp"], loudness->truePeakDbtp, 0.1) << format;
        EXPECT_LE ((int) entry["encodes"], 3) << format;
    }
}

// An episode long enough for excerpts to be encoded first: the search aims at what the
// encoder will leave, so the file as written lands on the target and under the ceiling.
TEST_F (RenderFixture, LongEpisodeLandsOnTheTargetAsEncoded)
{
    write (file ("long.wav"), speech (2, sourceRate, 150.0, 24), sourceRate, 16);
    ASSERT_EQ (shell ("ffmpeg -v error -i " + quoted (file ("long.wav")) + " -c:a libmp3lame -b:a 128k " + quoted (file ("long.mp3"))), 0);

    const auto result =
        render ({ file ("long.mp3").getFullPathName(), "--target", "podcast", "--report", file ("report.json").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    juce::var report;
    ASSERT_TRUE (juce::JSON::parse (file ("report.json").loadFileAsString(), report).wasOk());
    const auto entry = report["files"][0];
    ASSERT_FALSE (entry["encoderLoudnessShiftLu"].isVoid()) << result.output;
    EXPECT_LT (std::abs ((double) entry["encoderLoudnessShiftLu"]), 2.0);
    EXPECT_LE ((double) entry["outputFigures"]["truePeakDbtp"], podcastCeilingDbtp);
    EXPECT_NEAR ((double) entry["outputFigures"]["integratedLufs"], podcastLufs, 0.1);

    const auto loudness = FfmpegLoudness::measure (file ("long-kalvoren.mp3"));
    ASSERT_TRUE (loudness.has_value());
    EXPECT_NEAR (loudness->integratedLufs, podcastLufs, 0.1);
    EXPECT_LE (loudness->truePeakDbtp, podcastCeilingDbtp + 0.05);
}

// A cut download: what decodes is rendered, the cut is named, the tags are kept.
TEST_F (RenderMedia, CutShortMp3IsRenderedForWhatItHolds)
{
    const auto whole = makeInput (mediaCases[0]);
    juce::MemoryBlock bytes;
    whole.loadFileAsData (bytes);
    file ("cut.mp3").replaceWithData (bytes.getData(), bytes.getSize() * 6 / 10);

    const auto result = render ({ file ("cut.mp3").getFullPathName(), "--report", file ("report.json").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.errors;
    EXPECT_TRUE (result.output.contains ("but the file holds")) << result.output;

    const auto out = probe (file ("cut-kalvoren.mp3"));
    EXPECT_EQ (out["format"]["tags"]["title"].toString(), "Episode 12");
    EXPECT_EQ (out["chapters"].size(), 2);

    juce::var report;
    ASSERT_TRUE (juce::JSON::parse (file ("report.json").loadFileAsString(), report).wasOk());
    EXPECT_GT ((juce::int64) report["files"][0]["headerFrames"], (juce::int64) report["files"][0]["frames"]);
}

// A WAV through pipes, as ffmpeg streams it, gives the samples the same WAV gives as files;
// standard output carries the audio alone.
TEST_F (RenderFixture, PipesGiveWhatFilesGive)
{
    write (file ("source.wav"), speech (2, sourceRate, 4.0, 23), sourceRate, 16);
    ASSERT_EQ (shell ("ffmpeg -v error -i " + quoted (file ("source.wav")) + " -c:a pcm_s24le " + quoted (file ("talk.wav"))), 0);

    auto result = render ({ file ("talk.wav").getFullPathName(), "-o", file ("file.flac").getFullPathName(), "--target", "podcast" });
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    const auto piped = file ("pipe.flac");
    const auto command = "ffmpeg -v error -i " + quoted (file ("source.wav")) + " -c:a pcm_s24le -f wav - | " + KALVOREN_RENDER_TOOL
                         + " - -o - --format flac --target podcast > " + quoted (piped) + " 2> " + quoted (file ("errors.txt"));
    ASSERT_EQ (shell (command), 0) << file ("errors.txt").loadFileAsString();
    EXPECT_TRUE (file ("errors.txt").loadFileAsString().contains ("-16.0 LUFS"));

    const auto fromFile = decodeWithFfmpeg (file ("file.flac"), folder), fromPipe = decodeWithFfmpeg (piped, folder);
    ASSERT_EQ (fromPipe.size(), (size_t) (4.0 * sourceRate) * 2);
    EXPECT_TRUE (fromPipe == fromFile);

    // An MP3 from standard input to standard output as M4A.
    ASSERT_EQ (shell ("ffmpeg -v error -i " + quoted (file ("source.wav")) + " -c:a libmp3lame " + quoted (file ("talk.mp3"))), 0);
    ASSERT_EQ (shell (juce::String ("cat ") + quoted (file ("talk.mp3")) + " | " + KALVOREN_RENDER_TOOL + " - -o - --format m4a -q > "
                      + quoted (file ("pipe.m4a"))),
               0);
    EXPECT_EQ (firstStream (probe (file ("pipe.m4a")), "audio")["codec_name"].toString(), "aac");
}

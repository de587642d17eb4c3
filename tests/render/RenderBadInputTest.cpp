/*
 * Runs the render tool with arguments it must refuse and checks every refusal the same way. Each
 * must give exit code 2, nothing on standard output, exactly one error line of the tool's own
 * naming the cause, and leave the scratch folder byte for byte as it was. SetUp fills the folder
 * with every file the cases refer to, resolve turns "@name" arguments into paths in that folder,
 * and snapshot records the folder before and after the run. A last test checks that --force does
 * replace an existing output.
 */
#include "RenderFixture.h"
#include "support/HostileXml.h"

#include <string>
#include <vector>

namespace
{
struct BadInputCase
{
    // Lets GoogleTest print a case by its name.
    friend void PrintTo (const BadInputCase& testCase, std::ostream* stream) { *stream << testCase.name; }

    const char* name;
    // "@name" stands for a file in the scratch folder. Standard strings: the table lives until
    // the process ends, after the framework's leak check, which would count framework strings.
    std::vector<std::string> arguments;
    // The message only has to appear somewhere in the error line, so a case may give just its
    // telling part.
    const char* expectedMessage;
};

class RenderBadInput : public RenderFixture, public ::testing::WithParamInterface<BadInputCase>
{
protected:
    void SetUp() override
    {
        // The fixture's own setup runs before any file is written into its folder.
        RenderFixture::SetUp();
        // The files are a stereo 16-bit input, a mono 24-bit second input, a mono file at 44.1 kHz
        // for the rate mismatch, and an output that already exists.
        write (file ("in.wav"), speech (2, 48000.0, 1.0, 3), 48000.0, 16);
        write (file ("other.wav"), speech (1, 48000.0, 1.0, 4), 48000.0, 24);
        write (file ("key-44k.wav"), speech (1, 44100.0, 1.0, 5), 44100.0, 16);
        write (file ("existing.wav"), speech (1, 48000.0, 0.5, 6), 48000.0, 16);

        // Six channels of silence, more channels than the tool takes.
        juce::AudioBuffer<float> surround (6, 4800);
        surround.clear();
        write (file ("surround.wav"), surround, 48000.0, 16);

        // Text under audio and video names, which the tool must refuse by their content despite
        // the extension.
        file ("notes.wav").replaceWithText ("these are notes, not audio");
        file ("song.mp3").replaceWithText ("ID3 and no decoder");
        file ("notes.m4a").replaceWithText ("these are meeting notes, not a recording");
        // Seeded, so the random bytes are the same on every run.
        juce::Random random (7);
        juce::MemoryBlock noise (20000);

        for (size_t i = 0; i < noise.getSize(); ++i)
            noise[i] = (char) random.nextInt (256);

        // 20000 random bytes under an .mp3 name, which the tool must not take for audio.
        file ("noise.mp3").replaceWithData (noise.getData(), noise.getSize());
        // A .so file that is text, for the plug-in that cannot be loaded.
        file ("broken.so").replaceWithText ("not a shared library");
        file ("folder").createDirectory();
        // An earlier file under a .png name, for the report and plot cases that must not overwrite
        // it.
        file ("taken.png").replaceWithText ("an earlier plot");
        // Makes dangling.wav a link to moved-away.wav, which is never created, so the link points
        // at nothing.
        file ("moved-away.wav").createSymbolicLink (file ("dangling.wav"), false);

        for (const auto& [name, text] : { std::pair { "entity-loop.bin", HostileXml::savedStates[0].text },
                                          std::pair { "entity.bin", HostileXml::savedStates[1].text } })
        {
            // The hostile XML texts wrapped as saved states, for the two cases that must be
            // refused as not a state.
            const auto block = savedStateEnvelope (text);
            file (name).replaceWithData (block.getData(), block.getSize());
        }
    }

    juce::StringArray resolve (const std::vector<std::string>& arguments) const
    {
        juce::StringArray resolved;

        for (const auto& text : arguments)
        {
            const auto argument = juce::String::fromUTF8 (text.c_str());
            // A leading @ is replaced by the path of that name in the scratch folder; other
            // arguments pass through unchanged.
            resolved.add (argument.startsWith ("@") ? file (argument.substring (1)).getFullPathName() : argument);
        }

        return resolved;
    }

    /** Name and content of every file, to prove a refused run changed nothing. */
    std::map<juce::String, juce::String> snapshot() const
    {
        // Keyed by file name, so a file the run added or removed changes the map as surely as a
        // changed file does.
        std::map<juce::String, juce::String> files;

        for (const auto& name : listFolder())
        {
            juce::MemoryBlock data;
            file (name).loadFileAsData (data);
            // Two hex digits per byte, which covers the first 2048 bytes, followed by the file's
            // size.
            files[name] = juce::String::toHexString (data.getData(), (int) data.getSize(), 0).substring (0, 4096)
                          + juce::String ((juce::int64) data.getSize());
        }

        return files;
    }
};
} // namespace

TEST_P (RenderBadInput, RefusesWithOneClearLineAndTouchesNoFile)
{
    const auto& testCase = GetParam();
    // Taken after SetUp has written every file, before the run.
    const auto before = snapshot();

    // render runs the tool with these arguments and returns its exit code, standard output and
    // error output.
    const auto result = render (resolve (testCase.arguments));

    // Every refusal here must give exit code 2; the error output is printed when it does not.
    EXPECT_EQ (result.exitCode, 2) << result.errors;
    EXPECT_TRUE (result.output.isEmpty()) << result.output;

    // Debug builds of JUCE add their own log lines; the tool's are the ones carrying its name.
    juce::StringArray lines;

    for (const auto& line : juce::StringArray::fromLines (result.errors))
        if (line.startsWith ("kalvoren-render"))
            lines.add (line);

    // Exactly one line: a refusal must name a single cause.
    ASSERT_EQ (lines.size(), 1) << result.errors;
    // The prefix names the tool and marks the line as an error.
    EXPECT_TRUE (lines[0].startsWith ("kalvoren-render: error: ")) << lines[0];
    EXPECT_TRUE (lines[0].contains (testCase.expectedMessage)) << lines[0];

    // The same names, contents and sizes show the refusal created, changed and deleted nothing.
    EXPECT_EQ (snapshot(), before);
}

// Cases are named by their name field. A value is refused when it is out of range, not a number,
// followed by text or a unit, NaN, or missing. An output is refused when it would overwrite an
// input, the side-chain, an existing file or a dangling link without --force, and some of these
// are refused even with it.
INSTANTIATE_TEST_SUITE_P (
    Cases,
    RenderBadInput,
    ::testing::Values (
        BadInputCase { "MissingInput", { "@absent.wav", "-o", "@out.wav" }, "absent.wav: no such file" },
        BadInputCase { "InputIsAFolder", { "@folder", "-o", "@out.wav" }, "is a folder" },
        BadInputCase { "NotAudio", { "@notes.wav", "-o", "@out.wav" }, "notes.wav: not an audio or video file" },
        BadInputCase { "TextNamedMp3", { "@song.mp3" }, "song.mp3: not an audio or video file" },
        BadInputCase { "TextNamedM4a", { "@notes.m4a" }, "notes.m4a: not an audio or video file" },
        BadInputCase { "RandomBytesNamedMp3", { "@noise.mp3" }, "noise.mp3: not an audio or video file" },
        BadInputCase { "NoSuchAudioStream", { "@in.wav", "-o", "@out.wav", "--stream", "1" }, "holds 1 audio stream" },
        BadInputCase { "TooManyChannels", { "@surround.wav", "-o", "@out.wav" }, "6 channels; use a mono or stereo file" },
        BadInputCase { "SideChainAtAnotherRate",
                       { "@in.wav", "-o", "@out.wav", "--sidechain-file", "@key-44k.wav" },
                       "44100 Hz differs from 48000 Hz" },
        BadInputCase { "MissingSideChain", { "@in.wav", "-o", "@out.wav", "--sidechain-file", "@absent.wav" }, "side-chain" },
        BadInputCase { "LevelTooHigh",
                       { "@in.wav", "-o", "@out.wav", "--level", "3" },
                       "--level 3: out of range, Level goes from -12.00 dB to 0.00 dB" },
        BadInputCase { "SenseTooLow", { "@in.wav", "-o", "@out.wav", "--sense=-61" }, "--sense -61: out of range" },
        BadInputCase { "AmountNegative", { "@in.wav", "-o", "@out.wav", "--amount", "-5" }, "--amount -5: out of range" },
        BadInputCase { "SideChainOver100", { "@in.wav", "-o", "@out.wav", "--sidechain", "100.5" }, "out of range" },
        BadInputCase { "MalformedAmount", { "@in.wav", "-o", "@out.wav", "--amount", "lots" }, "--amount lots: not a number" },
        BadInputCase { "TrailingJunk", { "@in.wav", "-o", "@out.wav", "--level", "-3x" }, "not a number" },
        BadInputCase { "WrongUnit", { "@in.wav", "-o", "@out.wav", "--level", "-3%" }, "not a number" },
        BadInputCase { "NotANumber", { "@in.wav", "-o", "@out.wav", "--level", "nan" }, "not a number" },
        BadInputCase { "MissingValue", { "@in.wav", "-o", "@out.wav", "--level" }, "--level needs a value" },
        BadInputCase { "UnknownOption", { "@in.wav", "--loud", "3" }, "unknown option --loud" },
        BadInputCase { "LoudnessTooHigh",
                       { "@in.wav", "-o", "@out.wav", "--loudness", "-3" },
                       "--loudness -3: out of range, the loudness target goes from -60.0 LUFS to -5.0 LUFS" },
        BadInputCase { "LoudnessNotANumber", { "@in.wav", "-o", "@out.wav", "--loudness", "loud" }, "--loudness loud: not a number" },
        BadInputCase { "CeilingAboveFullScale",
                       { "@in.wav", "-o", "@out.wav", "--loudness", "-16", "--true-peak", "0.5" },
                       "--true-peak 0.5: out of range" },
        BadInputCase { "CeilingWithoutTargetOrLimiter",
                       { "@in.wav", "-o", "@out.wav", "--true-peak", "-2", "--limiter", "off" },
                       "with --limiter off give --loudness or --target too" },
        BadInputCase { "LimiterNeitherOnNorOff", { "@in.wav", "-o", "@out.wav", "--limiter", "maybe" }, "--limiter maybe: use on or off" },
        BadInputCase { "UnknownTarget",
                       { "@in.wav", "-o", "@out.wav", "--target", "radio" },
                       "--target radio: use ebu, podcast or streaming" },
        BadInputCase { "ReportExists", { "@in.wav", "-o", "@out.wav", "--report", "@taken.png" }, "taken.png: already exists" },
        BadInputCase { "ReportIsInput",
                       { "@in.wav", "-o", "@out.wav", "--report", "@in.wav", "--force" },
                       "is an input; refusing to overwrite it" },
        BadInputCase { "ReportFolderMissing", { "@in.wav", "-o", "@out.wav", "--report", "@nowhere/report.json" }, "report.json: folder" },
        BadInputCase { "BadJobs", { "@in.wav", "-j", "0" }, "out of range" },
        BadInputCase { "BadBitDepth", { "@in.wav", "-o", "@out.flac", "--bit-depth", "32" }, "FLAC holds 16 to 24 bits" },
        BadInputCase { "NoInput", { "--level", "-3" }, "no input file given" },
        BadInputCase { "OutputIsInput", { "@in.wav", "-o", "@in.wav" }, "is an input; refusing to overwrite it" },
        BadInputCase { "OutputIsInputEvenWithForce",
                       { "@in.wav", "@other.wav", "-o", "@", "--force", "--format", "wav" },
                       "is an input; refusing to overwrite it" },
        BadInputCase { "OutputIsSideChain",
                       { "@in.wav", "-o", "@other.wav", "--sidechain-file", "@other.wav", "--force" },
                       "is the side-chain input" },
        BadInputCase { "OutputExists", { "@in.wav", "-o", "@existing.wav" }, "already exists (use --force to replace it)" },
        BadInputCase { "OutputIsADanglingLink",
                       { "@in.wav", "-o", "@dangling.wav" },
                       "dangling.wav: already exists as a link to a missing file (use --force to replace it)" },
        BadInputCase { "PlotNotPng", { "@in.wav", "-o", "@out.wav", "--plot", "@existing.wav" }, "name it .png" },
        BadInputCase { "PlotExists", { "@in.wav", "-o", "@out.wav", "--plot", "@taken.png" }, "taken.png: already exists" },
        BadInputCase { "UnsupportedOutputFormat", { "@in.wav", "-o", "@out.xyz" }, "unsupported output format, name it .wav, .flac, .mp3" },
        BadInputCase { "UnknownFormat", { "@in.wav", "--format", "wma" }, "--format wma: use wav, flac, mp3, m4a, opus" },
        BadInputCase { "OpusAtARateItCannotHold", { "@key-44k.wav", "-o", "@out.opus" }, "opus holds only 48000, 24000" },
        BadInputCase { "BitRateOfALosslessOutput", { "@in.wav", "-o", "@out.flac", "--bitrate", "128" }, "FLAC is lossless" },
        BadInputCase { "BitRateOutOfRange", { "@in.wav", "-o", "@out.mp3", "--bitrate", "500" }, "mp3 takes 32 to 320 kb/s" },
        BadInputCase { "BitDepthOfALossyOutput", { "@in.wav", "-o", "@out.m4a", "--bit-depth", "16" }, "M4A has no bit depth" },
        BadInputCase { "StandardInputWithAnotherInput", { "-", "@in.wav" }, "give no other input with it" },
        BadInputCase { "OutputFolderMissing", { "@in.wav", "-o", "@nowhere/out.wav" }, "does not exist" },
        BadInputCase { "SameOutputTwice", { "@in.wav", "@in.wav", "-o", "@results" }, "two results would be written to the same file" },
        BadInputCase { "PluginMissing", { "@in.wav", "-o", "@out.wav", "--plugin", "@absent.so" }, "absent.so: no such file" },
        BadInputCase { "PluginNotALibrary", { "@in.wav", "-o", "@out.wav", "--plugin", "@broken.so" }, "broken.so: cannot be loaded" },
        BadInputCase { "PluginNotVst", { "@in.wav", "-o", "@out.wav", "--plugin", "@notes.wav" }, "not a VST2 plug-in" },
        BadInputCase { "StateIsNotAState", { "@in.wav", "-o", "@out.wav", "--state", "@in.wav" }, "not a saved state of Kalvoren" },
        BadInputCase { "StateDefiningAnEntityByItself",
                       { "@in.wav", "-o", "@out.wav", "--state", "@entity-loop.bin" },
                       "not a saved state of Kalvoren" },
        BadInputCase { "StateDeclaringAnEntity",
                       { "@in.wav", "-o", "@out.wav", "--state", "@entity.bin" },
                       "not a saved state of Kalvoren" },
        BadInputCase { "StateMissing", { "@in.wav", "-o", "@out.wav", "--state", "@absent.bin" }, "absent.bin: no such file" },
        BadInputCase { "UnknownParameter", { "@in.wav", "-o", "@out.wav", "--param", "Drive=0.5" }, "has no parameter named Drive" }),
    [] (const auto& info) { return std::string (info.param.name); });

// Runs on the plain fixture: an existing out.wav holding text is replaced because --force is
// given.
TEST_F (RenderFixture, ForceReplacesAnExistingOutput)
{
    write (file ("in.wav"), speech (1, 48000.0, 1.0, 3), 48000.0, 16);
    file ("out.wav").replaceWithText ("old");

    const auto result = render ({ file ("in.wav").getFullPathName(), "-o", file ("out.wav").getFullPathName(), "--force" });
    ASSERT_EQ (result.exitCode, 0) << result.errors;
    // One second at 48 kHz is read back, so the text was replaced by the rendered audio.
    EXPECT_EQ (read (file ("out.wav")).getNumSamples(), 48000);
    // Only the input and the output remain, so the run left no other file in the folder.
    EXPECT_EQ (listFolder(), juce::StringArray ({ "in.wav", "out.wav" }));
}

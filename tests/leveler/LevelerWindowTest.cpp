#include "Ebur128Reference.h"
#include "LevelerSession.h"
#include "support/SpeechBuffer.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
constexpr int renderTimeoutMs = 240000;

class LevelerWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("-leveler");
        ASSERT_TRUE (folder.createDirectory());
        home = folder.getChildFile ("home");
        work = folder.getChildFile ("work");
        ASSERT_TRUE (home.createDirectory() && work.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File writeSpeech (const juce::String& name, int channels, double sampleRate, int bitDepth, double seconds, std::uint32_t seed)
    {
        const auto file = work.getChildFile (name);
        auto buffer = speechBuffer (channels, sampleRate, seconds, seed);
        buffer.applyGain (0.2f);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto* format = formats.findFormatForFileExtension (file.getFileExtension());
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bitDepth, {}, 0));

        if (writer == nullptr)
            return {};

        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    static Ebur128Reference measure (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return Ebur128Reference::measure (audio, reader->sampleRate);
    }

    /** The work folder's files, hidden ones (the renders' temporary files) included. */
    juce::StringArray listWork() const
    {
        juce::StringArray names;

        for (const auto& file : work.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            names.add (file.getFileName());

        names.sort (false);
        return names;
    }

    bool hasTemporaryFile() const
    {
        for (const auto& name : listWork())
            if (name.startsWith ("."))
                return true;

        return false;
    }

    /** Waits until every one of the files exists and no render is writing in the folder. */
    bool waitForOutputs (const juce::StringArray& names) const
    {
        for (const auto end = juce::Time::getMillisecondCounter() + renderTimeoutMs; juce::Time::getMillisecondCounter() < end;)
        {
            bool all = ! hasTemporaryFile();

            for (const auto& name : names)
                all = all && work.getChildFile (name).existsAsFile();

            if (all)
                return true;

            juce::Thread::sleep (250);
        }

        return false;
    }

    template <typename Condition>
    static bool waitFor (Condition condition, int milliseconds)
    {
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds; juce::Time::getMillisecondCounter() < end;)
        {
            if (condition())
                return true;

            juce::Thread::sleep (100);
        }

        return condition();
    }

    static int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return a.getWidth() * a.getHeight();

        int count = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

        return count;
    }

    juce::File folder, home, work;
};

// Three files on the command line, as "Open With" passes them, one of them not audio: Ctrl+Return
// levels the two that are to the first run's target (Podcast, -16 LUFS, -1 dBTP), names them as
// kalvoren-render does, and writes nothing for the third. Quitting remembers the settings.
TEST_F (LevelerWindowTest, LevelsTheFilesItWasStartedWithToTheFirstRunsTarget)
{
    const auto stereo = writeSpeech ("interview.wav", 2, 44100.0, 24, 12.0, 3);
    // AIFF rather than FLAC: JUCE's FLAC reader shifts negative samples left, which the
    // sanitizers of the test build reject, while release builds read them fine.
    const auto mono = writeSpeech ("lecture.aiff", 1, 48000.0, 16, 12.0, 7);
    const auto notAudio = work.getChildFile ("notes.wav");
    ASSERT_TRUE (stereo.existsAsFile() && mono.existsAsFile() && notAudio.replaceWithText ("not a recording\n"));

    LevelerSession leveler (home, { stereo.getFullPathName(), mono.getFullPathName(), notAudio.getFullPathName() });
    ASSERT_TRUE (leveler.hasWindow());
    leveler.screenshot ("leveler-before-render");
    ASSERT_TRUE (leveler.key ("ctrl+Return"));

    ASSERT_TRUE (waitForOutputs ({ "interview-kalvoren.wav", "lecture-kalvoren.wav" })) << listWork().joinIntoString (", ");
    EXPECT_EQ (listWork(),
               juce::StringArray ({ "interview-kalvoren.wav", "interview.wav", "lecture-kalvoren.wav", "lecture.aiff", "notes.wav" }));

    for (const auto& name : { "interview-kalvoren.wav", "lecture-kalvoren.wav" })
    {
        const auto reading = measure (work.getChildFile (name));
        EXPECT_NEAR (reading.integratedLufs, -16.0, 0.5) << name;
        EXPECT_LE (reading.truePeakDbtp, -0.9) << name;
    }

    // The first row selected shows its picture before and after: the screenshot of a finished list.
    juce::Thread::sleep (500);
    ASSERT_TRUE (leveler.click ({ 200, 224 }));
    juce::Thread::sleep (1500);
    EXPECT_TRUE (leveler.screenshot ("leveler-after-render").isValid());

    ASSERT_TRUE (leveler.key ("ctrl+q"));
    EXPECT_EQ (leveler.waitForExit (30000), 0);
    const auto settings = LevelerSession::settingsFile (home).loadFileAsString();
    EXPECT_TRUE (settings.contains ("\"target\" val=\"podcast\"")) << settings;
}

// A file dragged from a file manager (a GTK drag source offering text/uri-list) joins the list;
// the target comes from the settings a previous run left (Broadcast, -23 LUFS).
TEST_F (LevelerWindowTest, FileDroppedFromAFileManagerJoinsTheListAndRemembersTheTarget)
{
    const auto dropped = writeSpeech ("dropped.wav", 1, 48000.0, 16, 10.0, 5);
    const auto settingsFile = LevelerSession::settingsFile (home);
    ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                               "  <VALUE name=\"target\" val=\"ebu\"/>\n</PROPERTIES>\n"));

    LevelerSession leveler (home, {});
    ASSERT_TRUE (leveler.hasWindow());

    juce::ChildProcess source;
    ASSERT_TRUE (source.start (juce::StringArray { KALVOREN_DRAG_SOURCE, dropped.getFullPathName() }, 0));
    ASSERT_TRUE (
        waitFor ([] { return LevelerSession::xdotool ("search --onlyvisible --name '^Kalvoren test drag source$'").isNotEmpty(); }, 30000));

    // As a hand drags: press on the source, move in steps onto the window, release.
    const auto target = leveler.getWindowBounds().getCentre();
    ASSERT_TRUE (LevelerSession::xdotool ("mousemove --sync 60 40 mousedown 1").isNotEmpty());

    for (int step = 1; step <= 12; ++step)
    {
        const auto point = juce::Point<int> (60, 40) + (target - juce::Point<int> (60, 40)) * step / 12;
        LevelerSession::xdotool ("mousemove " + juce::String (point.x) + " " + juce::String (point.y));
        juce::Thread::sleep (80);
    }

    juce::Thread::sleep (300);
    ASSERT_TRUE (LevelerSession::xdotool ("mouseup 1").isNotEmpty());
    EXPECT_TRUE (source.waitForProcessToFinish (10000));
    juce::Thread::sleep (1000);

    ASSERT_TRUE (leveler.key ("ctrl+Return"));
    ASSERT_TRUE (waitForOutputs ({ "dropped-kalvoren.wav" })) << listWork().joinIntoString (", ");
    EXPECT_NEAR (measure (work.getChildFile ("dropped-kalvoren.wav")).integratedLufs, -23.0, 0.5);
    leveler.screenshot ("leveler-after-drop");
}

// Escape during a long render stops it and removes its unfinished output, leaving the folder
// as it was; meanwhile the window keeps repainting with the render's progress.
TEST_F (LevelerWindowTest, EscapeStopsALongRenderAndLeavesNoPartialOutput)
{
    const auto input = work.getChildFile ("long.wav");
    // Ten minutes of speech-band noise with a slow swell: made quickly by sox, long to render.
    ASSERT_TRUE (LevelerSession::runCommand ({ "sox",
                                               "-n",
                                               "-r",
                                               "48000",
                                               "-b",
                                               "16",
                                               "-c",
                                               "1",
                                               input.getFullPathName(),
                                               "synth",
                                               "600",
                                               "pinknoise",
                                               "tremolo",
                                               "0.3",
                                               "60",
                                               "gain",
                                               "-20" },
                                             120000)
                     .isNotEmpty());
    juce::MemoryBlock inputBefore;
    ASSERT_TRUE (input.loadFileAsData (inputBefore));

    LevelerSession leveler (home, { input.getFullPathName() });
    ASSERT_TRUE (leveler.hasWindow());
    ASSERT_TRUE (leveler.key ("ctrl+Return"));
    ASSERT_TRUE (waitFor ([this] { return hasTemporaryFile(); }, 60000)) << "the render did not start";

    juce::Thread::sleep (1000);
    const auto first = leveler.screenshot ("leveler-during-render-1");
    juce::Thread::sleep (2000);
    const auto second = leveler.screenshot ("leveler-during-render-2");
    ASSERT_TRUE (first.isValid() && second.isValid());
    EXPECT_GT (differingPixels (first, second), 0) << "the window did not repaint while rendering";
    ASSERT_TRUE (hasTemporaryFile()) << "the render ended before it could be cancelled";

    ASSERT_TRUE (leveler.key ("Escape"));
    EXPECT_TRUE (waitFor ([this] { return ! hasTemporaryFile(); }, 60000));
    EXPECT_EQ (listWork(), juce::StringArray ({ "long.wav" }));
    juce::MemoryBlock inputAfter;
    ASSERT_TRUE (input.loadFileAsData (inputAfter));
    EXPECT_TRUE (inputAfter == inputBefore);

    // Nothing runs any more, so Ctrl+Q quits at once.
    EXPECT_TRUE (leveler.isRunning());
    ASSERT_TRUE (leveler.key ("ctrl+q"));
    EXPECT_EQ (leveler.waitForExit (30000), 0);
}

// An output that exists already is not replaced without asking: Escape in the question
// leaves it as it was, and nothing is levelled.
TEST_F (LevelerWindowTest, AsksBeforeReplacingAnExistingOutput)
{
    const auto input = writeSpeech ("talk.wav", 1, 48000.0, 16, 6.0, 9);
    const auto existing = work.getChildFile ("talk-kalvoren.wav");
    ASSERT_TRUE (existing.replaceWithText ("an earlier render\n"));
    const auto earlier = existing.loadFileAsString();

    LevelerSession leveler (home, { input.getFullPathName() });
    ASSERT_TRUE (leveler.hasWindow());
    ASSERT_TRUE (leveler.key ("ctrl+Return"));

    juce::String question;
    const bool asked = waitFor (
        [&]
        {
            question = LevelerSession::xdotool ("search --onlyvisible --name '^Replace existing files'").trim();
            return question.isNotEmpty();
        },
        30000);
    LevelerSession::runCommand (
        { "import",
          "-window",
          "root",
          juce::SystemStats::getEnvironmentVariable ("KALVOREN_SCREENSHOT_DIR", "/tmp") + "/leveler-replace-question.png" });
    ASSERT_TRUE (asked) << LevelerSession::runCommand ({ "xdotool", "search", "--onlyvisible", "--name", "." });
    ASSERT_TRUE (LevelerSession::xdotool ("windowfocus --sync " + question).isNotEmpty());
    ASSERT_TRUE (LevelerSession::xdotool ("key --clearmodifiers Escape").isNotEmpty());
    EXPECT_TRUE (
        waitFor ([] { return LevelerSession::xdotool ("search --onlyvisible --name '^Replace existing files'").isEmpty(); }, 10000));

    juce::Thread::sleep (2000);
    EXPECT_EQ (existing.loadFileAsString(), earlier);
    EXPECT_EQ (listWork(), juce::StringArray ({ "talk-kalvoren.wav", "talk.wav" }));
}
} // namespace

/*
 * Starts the leveler program as a child process with HOME pointed at a test folder. It finds the
 * program's window by title with xdotool, then drives it by keys, clicks and screenshots addressed
 * to that window id. runCommand runs every helper tool, and xdotool and screenshot build on it,
 * treating a non-empty result as success. The window id stays empty if the program fails to start,
 * exits, or shows no window within about 60 seconds, so tests check hasWindow first.
 */
#include "LevelerSession.h"

#include <cstdlib>

LevelerSession::LevelerSession (const juce::File& home, const juce::StringArray& arguments)
{
    // The program keeps its settings under $HOME/.config; the test's own home is left alone.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    // Without it the program would not fall back to HOME/.config, where settingsFile looks.
    unsetenv ("XDG_CONFIG_HOME");

    juce::StringArray command { KALVOREN_LEVELER };
    command.addArray (arguments);

    // Stream flags of 0 mean the program's output is not captured.
    if (! process.start (command, 0))
        return;

    // Under the sanitizers the program takes a few seconds to show its window.
    for (int attempt = 0; attempt < 120 && window.isEmpty() && process.isRunning(); ++attempt)
    {
        // The window id is the first line of the search output. 120 attempts at 500 ms give about
        // 60 seconds.
        window = xdotool ("search --onlyvisible --name '^Kalvoren Leveler$'").trim().upToFirstOccurrenceOf ("\n", false, false);

        if (window.isEmpty())
            juce::Thread::sleep (500);
    }

    // A window just mapped may not take keys yet: keys sent at once can be lost.
    juce::Thread::sleep (2000);
}

LevelerSession::~LevelerSession()
{
    // A program that already quit on its own is left alone.
    if (process.isRunning())
        process.kill();
}

juce::String LevelerSession::runCommand (const juce::StringArray& command, int milliseconds)
{
    juce::ChildProcess child;

    if (! child.start (command, juce::ChildProcess::wantStdOut))
        return {};

    // Output is read to the end before the timed wait, so a chatty child cannot block on a full
    // pipe.
    const auto output = child.readAllProcessOutput();

    if (! child.waitForProcessToFinish (milliseconds) || child.getExitCode() != 0)
        return {};

    // A successful command that prints nothing returns a single space, so callers can treat only
    // an empty string as failure.
    return output.isEmpty() ? juce::String (" ") : output;
}

juce::String LevelerSession::xdotool (const juce::String& arguments)
{
    // The quote characters keep a pattern such as '^Name With Spaces$' as one token. The quotes
    // are then stripped, because no shell runs the command.
    auto command = juce::StringArray::fromTokens ("xdotool " + arguments, " ", "\"'");

    for (auto& token : command)
        token = token.unquoted();

    return runCommand (command);
}

// Both steps must succeed; the key step is skipped when focusing fails.
bool LevelerSession::key (const juce::String& keys) const
{
    // Without a window manager nothing gives the window the input focus but this.
    return xdotool ("windowfocus --sync " + window).isNotEmpty() && xdotool ("key --clearmodifiers " + keys).isNotEmpty();
}

juce::Rectangle<int> LevelerSession::getWindowBounds() const
{
    // --shell prints lines such as X=100, Y=50, WIDTH=800, HEIGHT=600, which are parsed into name
    // to integer pairs. A missing key reads as 0.
    const auto lines = juce::StringArray::fromLines (xdotool ("getwindowgeometry --shell " + window));
    juce::NamedValueSet values;

    for (const auto& line : lines)
        if (line.contains ("="))
            values.set (line.upToFirstOccurrenceOf ("=", false, false).trim(),
                        line.fromFirstOccurrenceOf ("=", false, false).getIntValue());

    return { (int) values["X"], (int) values["Y"], (int) values["WIDTH"], (int) values["HEIGHT"] };
}

bool LevelerSession::click (juce::Point<int> inWindow) const
{
    // The point becomes screen coordinates: a window at (100, 50) and a point (200, 224) give
    // (300, 274).
    const auto origin = getWindowBounds().getPosition() + inWindow;
    return xdotool ("mousemove --sync " + juce::String (origin.x) + " " + juce::String (origin.y) + " click 1").isNotEmpty();
}

juce::Image LevelerSession::screenshot (const juce::String& name) const
{
    const auto file = juce::File::createTempFile (".png");

    // ImageMagick's import captures only this window into a temporary PNG.
    if (runCommand ({ "import", "-window", window, file.getFullPathName() }).isEmpty())
        return {};

    auto image = juce::ImageFileFormat::loadFrom (file);
    const auto folder = juce::SystemStats::getEnvironmentVariable ("KALVOREN_SCREENSHOT_DIR", {});

    // A copy is kept only when both a name and the environment folder are set; the temporary file
    // is always removed.
    if (name.isNotEmpty() && folder.isNotEmpty())
        file.copyFileTo (juce::File (folder).getChildFile (name + ".png"));

    file.deleteFile();
    return image;
}

int LevelerSession::waitForExit (int milliseconds)
{
    // A program still running after the wait stays running, and the destructor kills it.
    if (! process.waitForProcessToFinish (milliseconds))
        return -1;

    return (int) process.getExitCode();
}

juce::File LevelerSession::settingsFile (const juce::File& home)
{
    return home.getChildFile (".config/VARNE-AUDIO/Kalvoren Leveler.settings");
}

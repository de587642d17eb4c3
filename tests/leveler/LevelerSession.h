#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    kalvoren-leveler started as a person starts it, in a private home folder (so its settings
    start fresh or as the test wrote them), and driven by real X events through xdotool.
*/
class LevelerSession
{
public:
    /** Starts the program with these arguments and waits for its window. */
    LevelerSession (const juce::File& home, const juce::StringArray& arguments);

    /** Kills the program if a test left it running. */
    ~LevelerSession();

    bool hasWindow() const noexcept { return window.isNotEmpty(); }

    /** Sends keys ("ctrl+Return", "Escape") to the window, focused first. */
    bool key (const juce::String& keys) const;

    /** Clicks at a point in the window's own coordinates. */
    bool click (juce::Point<int> inWindow) const;

    /** The window as it looks now; also kept as a test artifact when `name` is given. */
    juce::Image screenshot (const juce::String& name = {}) const;

    juce::Rectangle<int> getWindowBounds() const;

    /** Waits for the program to end by itself; its exit code, or -1 if it did not end in time. */
    int waitForExit (int milliseconds);

    bool isRunning() const { return process.isRunning(); }

    /** Runs xdotool with these arguments; its standard output, or nothing if it failed. */
    static juce::String xdotool (const juce::String& arguments);

    /** Runs a command; its standard output, or nothing if it failed or ran too long. */
    static juce::String runCommand (const juce::StringArray& command, int milliseconds = 30000);

    /** The program's settings file under that home folder. */
    static juce::File settingsFile (const juce::File& home);

private:
    juce::ChildProcess process;
    juce::String window;
};

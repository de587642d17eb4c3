#pragma once

#include "LevelerWindow.h"

/** kalvoren-leveler: opens the window with the files named on the command line, as a file
    manager's "Open With" starts it. */
class LevelerApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Kalvoren Leveler"; }
    const juce::String getApplicationVersion() override { return KALVOREN_VERSION; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String&) override {}

private:
    std::unique_ptr<LevelerWindow> window;
};

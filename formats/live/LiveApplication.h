#pragma once

#include "LiveOptions.h"
#include "LiveSession.h"
#include "LiveWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    kalvoren-live: reads the command line, restores the remembered settings, applies the
    state file and options over them, and runs the processor with a window, or headless as a
    JACK client. SIGINT and SIGTERM stop it as closing the window does, remembering everything.
*/
class LiveApplication : public juce::JUCEApplication, private juce::Timer
{
public:
    const juce::String getApplicationName() override { return "Kalvoren Live"; }
    const juce::String getApplicationVersion() override { return KALVOREN_VERSION; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override;
    void shutdown() override;
    void systemRequestedQuit() override { quit(); }

private:
    void timerCallback() override;
    void fail (const juce::String& message, int exitCode);
    juce::Result applyOptions (const LiveOptions&);

    /** ~/.config/kalvoren-live.settings, or under $XDG_CONFIG_HOME. */
    static juce::File getSettingsFile();

    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<LiveSession> session;
    std::unique_ptr<LiveWindow> window;
    bool headless = false;
};

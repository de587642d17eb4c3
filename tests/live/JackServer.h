#pragma once

#include "support/ToolProcess.h"

/**
    A JACK server of the test's own on the dummy driver (no sound card, no real-time rights),
    in synchronous mode,
    under a name no other test uses. Clients started by the test, and this process's own,
    find it through JACK_DEFAULT_SERVER while it runs; it is stopped when the object goes.
*/
class JackServer
{
public:
    JackServer (const juce::File& scratchFolder, int period, int sampleRate = 48000);
    ~JackServer();

    /** False when the server did not come up; the reason is in getLog(). */
    bool isRunning() const noexcept { return running; }
    juce::String getLog();

    const juce::String& getName() const noexcept { return name; }

private:
    juce::String name;
    ToolProcess process;
    bool running = false;
};

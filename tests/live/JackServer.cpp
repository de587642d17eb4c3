#include "JackServer.h"

#include <jack/jack.h>

#include <csignal>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace
{
void ignoreJackMessage (const char*) {}

juce::String uniqueServerName()
{
    static int serial = 0;
    return "kalvoren-test-" + juce::String (getpid()) + "-" + juce::String (++serial);
}
} // namespace

JackServer::JackServer (const juce::File& scratchFolder, int period, int sampleRate)
    : name (uniqueServerName())
    , process ("/usr/bin/jackd", scratchFolder)
{
    jack_set_error_function (ignoreJackMessage);
    jack_set_info_function (ignoreJackMessage);
    setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
    // The dummy driver never asks for a D-Bus device reservation.
    setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);

    // Synchronous: the server waits for every client before it ends a cycle (up to 5 s), so on
    // a busy machine a late cycle comes late instead of passing stale buffers on.
    process.start ({ "-n",
                     name,
                     "--no-realtime",
                     "--sync",
                     "--timeout",
                     "5000",
                     "-d",
                     "dummy",
                     "-r",
                     juce::String (sampleRate),
                     "-p",
                     juce::String (period) });

    for (int attempt = 0; attempt < 100 && ! running; ++attempt)
    {
        jack_status_t status {};

        if (auto* probe = jack_client_open ("probe", JackNoStartServer, &status))
        {
            jack_client_close (probe);
            running = true;
        }
        else
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
    }
}

JackServer::~JackServer()
{
    process.sendSignal (SIGTERM);
    process.wait();
    unsetenv ("JACK_DEFAULT_SERVER");
}

juce::String JackServer::getLog()
{
    process.sendSignal (SIGTERM);
    const auto result = process.wait();
    return result.output + result.errors;
}

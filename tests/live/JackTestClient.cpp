/*
 * Registers a JACK client with numbered play and record ports. Inside the JACK process callback it
 * plays a buffer out through the play ports and records the record ports. playAndRecord, on the
 * test thread, and process, on JACK's thread, share playing, recording, position and running. The
 * test thread fills the buffers, raises running and polls position. The callback advances position
 * and lowers running once the recording is full. The constructor needs a server that is already
 * running, since it never starts one.
 */
#include "JackTestClient.h"

#include <chrono>
#include <thread>

JackTestClient::JackTestClient (int playChannels, int recordChannels)
{
    jack_status_t status {};
    // JackNoStartServer makes this fail instead of starting a server, which leaves client null.
    client = jack_client_open ("kalvoren-test", JackNoStartServer, &status);

    if (client == nullptr)
        return;

    // Ports are numbered from 1: play_1 to play_N, then record_1 to record_M.
    for (int i = 1; i <= playChannels; ++i)
        playPorts.push_back (
            jack_port_register (client, ("play_" + juce::String (i)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));

    for (int i = 1; i <= recordChannels; ++i)
        recordPorts.push_back (
            jack_port_register (client, ("record_" + juce::String (i)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));

    // JACK needs the process callback set before the client is activated.
    jack_set_process_callback (client, processCallback, this);
    jack_activate (client);
}

JackTestClient::~JackTestClient()
{
    if (client != nullptr)
    {
        jack_deactivate (client);
        jack_client_close (client);
    }
}

juce::String JackTestClient::getName() const { return juce::CharPointer_UTF8 (jack_get_client_name (client)); }

int JackTestClient::getPeriod() const { return (int) jack_get_buffer_size (client); }

juce::StringArray JackTestClient::findPorts (const juce::String& pattern) const
{
    juce::StringArray names;
    const char** ports = jack_get_ports (client, pattern.toRawUTF8(), nullptr, 0);

    // JACK returns a null-terminated array, or null when nothing matches.
    for (int i = 0; ports != nullptr && ports[i] != nullptr; ++i)
        names.add (juce::CharPointer_UTF8 (ports[i]));

    jack_free (ports);
    return names;
}

juce::StringArray JackTestClient::getConnections (const juce::String& port) const
{
    juce::StringArray names;
    const char** peers = jack_port_get_all_connections (client, jack_port_by_name (client, port.toRawUTF8()));

    for (int i = 0; peers != nullptr && peers[i] != nullptr; ++i)
        names.add (juce::CharPointer_UTF8 (peers[i]));

    jack_free (peers);
    return names;
}

bool JackTestClient::connect (const juce::String& source, const juce::String& destination)
{
    return jack_connect (client, source.toRawUTF8(), destination.toRawUTF8()) == 0;
}

juce::AudioBuffer<float> JackTestClient::playAndRecord (const juce::AudioBuffer<float>& signal, int extraFrames)
{
    // Both buffers are set up before running is raised, because the callback touches them only
    // while running is true.
    playing.makeCopyOf (signal);
    // Example: 48000 signal frames plus 4800 extra give 52800 recorded frames. The tail plays
    // silence, so output the graph delays is still captured.
    recording.setSize ((int) recordPorts.size(), signal.getNumSamples() + extraFrames);
    recording.clear();
    position = 0;
    running.store (true);

    // A busy machine may run the graph slower than real time; only a graph that stops counts.
    auto lastPosition = -1;
    auto lastProgress = std::chrono::steady_clock::now();

    // Waiting ends when the callback lowers running, or when position has not moved for 10
    // seconds.
    while (running.load() && std::chrono::steady_clock::now() - lastProgress < std::chrono::seconds (10))
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

        if (const int now = position.load(); now != lastPosition)
        {
            lastPosition = now;
            lastProgress = std::chrono::steady_clock::now();
        }
    }

    // If running is still true the wait timed out. Lowering it here stops the callback, and an
    // empty buffer is returned; otherwise the recording is complete.
    if (running.exchange (false))
        return {};

    return recording;
}

int JackTestClient::processCallback (jack_nframes_t frames, void* self)
{
    static_cast<JackTestClient*> (self)->process ((int) frames);
    return 0;
}

void JackTestClient::process (int frames)
{
    const bool active = running.load();
    const int start = position.load();
    // available is clamped to the space left: frames 256, recording length 1000 and start 896 give
    // 104.
    const int available = active ? juce::jmin (frames, recording.getNumSamples() - start) : 0;

    for (size_t channel = 0; channel < playPorts.size(); ++channel)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (playPorts[channel], (jack_nframes_t) frames));
        // The whole period is cleared first, so frames past available and inactive periods play
        // silence.
        juce::FloatVectorOperations::clear (out, frames);

        // Frames past the end of the signal, and channels it lacks, stay zero.
        for (int i = 0; i < available; ++i)
            if (start + i < playing.getNumSamples() && (int) channel < playing.getNumChannels())
                out[i] = playing.getSample ((int) channel, start + i);
    }

    for (size_t channel = 0; channel < recordPorts.size(); ++channel)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (recordPorts[channel], (jack_nframes_t) frames));

        if (available > 0)
            recording.copyFrom ((int) channel, start, in, available);
    }

    // position is published after the recording is written; the test thread watches it for
    // progress.
    position.store (start + available);

    // running is lowered only on the period that fills the recording, which ends playAndRecord's
    // wait.
    if (active && start + available >= recording.getNumSamples())
        running.store (false);
}

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <jack/jack.h>

#include <atomic>
#include <vector>

/**
    The test's own JACK client: ports play_1... that play a signal and record_1... that
    record, both in the same process callback, so the recording lines up with what was
    played to the sample apart from the latency of the graph between them.
*/
class JackTestClient
{
public:
    JackTestClient (int playChannels, int recordChannels);
    ~JackTestClient();

    bool isOpen() const noexcept { return client != nullptr; }
    juce::String getName() const;
    int getPeriod() const;

    /** Full names of the ports whose names match the pattern (a regular expression). */
    juce::StringArray findPorts (const juce::String& pattern) const;
    juce::StringArray getConnections (const juce::String& port) const;
    bool connect (const juce::String& source, const juce::String& destination);

    /** Plays the signal from the next cycle on and records as long plus extraFrames; empty when
        the cycles stopped coming for ten seconds. */
    juce::AudioBuffer<float> playAndRecord (const juce::AudioBuffer<float>& signal, int extraFrames);

private:
    static int processCallback (jack_nframes_t frames, void* self);
    void process (int frames);

    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> playPorts, recordPorts;
    juce::AudioBuffer<float> playing, recording;
    std::atomic<int> position { 0 };
    std::atomic<bool> running { false };
};

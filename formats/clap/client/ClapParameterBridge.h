#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "KalvorenClapInterface.h"
#include "ParameterTraffic.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/**
    The processor's parameters as a CLAP host sees them, and the traffic both ways: values
    the host sends (applied where they fall in the block), and the editor's gestures and
    values, queued for the host's next process or flush call.
*/
class ClapParameterBridge final
{
public:
    explicit ClapParameterBridge (juce::AudioProcessor&);

    /** The host and its parameter interface (null if it offers none). */
    void attachHost (const KvClapHost*, const KvClapHostParams*) noexcept;

    uint32_t count() const noexcept { return (uint32_t) traffic.count(); }
    bool getInfo (uint32_t index, KvClapParamInfo&) const;
    bool getValue (KvClapId, double&) const noexcept;
    bool valueToText (KvClapId, double value, char* text, uint32_t capacity) const;
    bool textToValue (KvClapId, const char* text, double&) const;

    /** The id a host stores for the parameter with this ID (the one the VST3 build uses too). */
    static KvClapId clapIdFor (const juce::String& parameterId) noexcept;

    /** Any thread: applies a parameter value event; other events are ignored. The processor
        reads the value from the next sample on; the editor hears of it on the main thread. */
    void applyHostEvent (const KvClapEventHeader&) noexcept;

    /** Audio or main thread: hands the host the editor's queued gestures and values. */
    void sendQueuedEvents (const KvClapOutputEvents*) noexcept;

    /** Main thread: tells the processor's listeners (the editor) about values the host set. */
    void notifyListenersOfHostValues() { traffic.notifyListenersOfHostValues(); }

    /** Main thread: while one lives, changes the processor reports are not sent to the host
        (a state the host itself asked to load). */
    class Silence
    {
    public:
        explicit Silence (ClapParameterBridge& b)
            : silence (b.traffic)
        {
        }

    private:
        const ParameterTraffic::Silence silence;
    };

private:
    struct Outgoing
    {
        uint16_t type = 0;
        KvClapId id = 0;
        double value = 0.0;
    };

    int indexOf (KvClapId) const noexcept;
    void queue (ParameterTraffic::EditorChange, int index, float value);

    ParameterTraffic traffic;
    std::vector<KvClapId> ids;

    const KvClapHost* host = nullptr;
    const KvClapHostParams* hostParams = nullptr;

    // The editor's changes on their way to the host: written by the main thread, read by
    // the thread that processes or flushes, without a lock.
    static constexpr int queueCapacity = 1024;
    juce::AbstractFifo outgoingFifo { queueCapacity };
    std::array<Outgoing, queueCapacity> outgoing;

    JUCE_DECLARE_NON_COPYABLE (ClapParameterBridge)
};

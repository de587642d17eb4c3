#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/**
    The processor's parameters as a plug-in format's client passes them between host,
    processor and editor. Values the host sets are applied without locks from whichever thread
    the host calls on, and told to the processor's listeners (the editor) later, on the main
    thread. The editor's gestures and values go to the format's sink, which passes them on to
    the host. Values travel normalised, 0 to 1, as in every format.
*/
class ParameterTraffic final : private juce::AudioProcessorListener
{
public:
    enum class EditorChange
    {
        value,
        gestureBegin,
        gestureEnd
    };

    /** Main thread: one of the editor's changes to the parameter at index. */
    using EditorSink = std::function<void (EditorChange, int index, float value)>;

    ParameterTraffic (juce::AudioProcessor&, EditorSink);
    ~ParameterTraffic() override;

    int count() const noexcept { return (int) parameters.size(); }
    juce::AudioProcessorParameter& parameter (int index) const noexcept { return *parameters[(size_t) index]; }

    /** The parameter's host-visible ID. */
    juce::String identifier (int index) const;

    /** Any thread: the host's value for the parameter at index. The processor reads it from its
        next sample on; the editor hears of it in notifyListenersOfHostValues(). */
    void applyHostValue (int index, double normalised) noexcept;

    /** Main thread: tells the processor's listeners (the editor) about values the host set. */
    void notifyListenersOfHostValues();

    /** Main thread: while one lives, changes the processor reports are not passed to the sink
        (values the host itself set, or a state it asked to load). */
    class Silence
    {
    public:
        explicit Silence (ParameterTraffic& t)
            : traffic (t)
            , previous (t.silenced)
        {
            traffic.silenced = true;
        }
        ~Silence() { traffic.silenced = previous; }

    private:
        ParameterTraffic& traffic;
        const bool previous;
    };

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void pass (EditorChange, int index, float value);

    juce::AudioProcessor& processor;
    const EditorSink sink;
    std::vector<juce::AudioProcessorParameter*> parameters;
    bool silenced = false;

    // Set by whichever thread applied a host value, cleared by the main thread once the
    // listeners know.
    std::unique_ptr<std::atomic<bool>[]> changedByHost;

    JUCE_DECLARE_NON_COPYABLE (ParameterTraffic)
};

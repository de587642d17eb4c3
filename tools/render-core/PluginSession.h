#pragma once

#include "RenderSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    One instance of a VST2 plug-in, loaded through its entry point by JUCE's VST2 hosting,
    driven the way a DAW drives it: layout, saved state and parameters through the host
    interface, then blocks of audio with the side-chain on the inputs after the main ones.

    Loading must either happen on the message thread or while the message thread runs its
    dispatch loop, because JUCE creates and destroys hosted instances there.
*/
class PluginSession
{
public:
    ~PluginSession();

    static std::unique_ptr<PluginSession> load (const juce::File& plugin, double sampleRate, int blockSize, juce::String& error);

    /** "Kalvoren 1.1.0 by VARNE-AUDIO". */
    juce::String getDescription() const;

    /** Chooses mono or stereo main buses; call before prepare(). Mono uses the plug-in's
        mono layout, or, when the plug-in refuses it, the mono signal on both stereo channels. */
    juce::Result setMainChannels (int channels);

    int getMainChannels() const noexcept { return mainChannels; }
    bool isMonoOnStereo() const noexcept { return monoOnStereo; }

    /** Channels of the side-chain input in the current layout (0 when it has none). */
    int getSideChainChannels() const;

    /** First buffer channel of the side-chain input. */
    int getSideChainStart() const noexcept { return mainChannels == 1 && ! monoOnStereo ? 1 : 2; }

    /** Channels the buffers passed to process() must have. */
    int getBufferChannels() const;

    /** A raw saved-state block, or an .fxp/.fxb preset file's contents. */
    juce::Result loadState (const juce::MemoryBlock& state);
    juce::MemoryBlock saveState();

    /** Sets each value through the host interface and reads it back to check the plug-in holds it. */
    juce::Result applyParameters (const std::vector<RenderSettings::ParameterValue>& values);

    /** A parameter as the plug-in holds it: its 0-to-1 value and the plug-in's own text. */
    struct ParameterState
    {
        juce::String name;
        double normalised;
        juce::String text;
    };

    std::vector<ParameterState> getParameterStates() const;

    /** One line per parameter, in the user's units where the parameter has them. */
    juce::StringArray describeParameters() const;

    juce::PluginDescription getPluginDescription() const { return instance->getPluginDescription(); }

    void prepare (double sampleRate, int blockSize);

    /** Processes one block in place: main channels first, the side-chain after them. */
    void process (juce::AudioBuffer<float>& buffer);

private:
    explicit PluginSession (std::unique_ptr<juce::AudioPluginInstance>);

    juce::AudioProcessorParameter* findParameter (const juce::String& name) const;

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MidiBuffer noMidi;
    int mainChannels = 2;
    bool monoOnStereo = false;
    bool prepared = false;
};

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <utility>
#include <vector>

/**
    A bare VST3 host: loads the built Kalvoren.vst3 with the system loader, creates its
    audio component and edit controller through the module's factory, connects the two and
    talks to them through the VST3 interfaces only, as a DAW does.
*/
class Vst3TestHost
{
public:
    Vst3TestHost();
    ~Vst3TestHost();

    Vst3TestHost (const Vst3TestHost&) = delete;
    Vst3TestHost& operator= (const Vst3TestHost&) = delete;

    bool isRunning() const noexcept { return component != nullptr && controller != nullptr && processor != nullptr; }

    /** The module's class factory; the module is loaded once and stays loaded for the whole
        run, as most hosts keep plug-in modules. Null if it cannot be loaded. */
    static Steinberg::IPluginFactory* factory();

    Steinberg::Vst::IComponent& audioComponent() const noexcept { return *component; }
    Steinberg::Vst::IEditController& editController() const noexcept { return *controller; }
    Steinberg::Vst::IAudioProcessor& audioProcessor() const noexcept { return *processor; }

    /** The controller's description of the parameter at index, in the host's order. */
    Steinberg::Vst::ParameterInfo parameterInfo (int index) const;

    /** Restores a saved state into the component and passes it on to the controller, as a
        host reopening a session does. */
    bool setState (const juce::MemoryBlock&);
    juce::MemoryBlock getState();

    /** Switches processing on: 32-bit realtime samples, stereo main input and output, and
        the stereo side chain activated. */
    bool start (double sampleRate, int maxBlockSize);

    using ParameterChanges = std::vector<std::pair<Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue>>;

    /** Processes numSamples frames from startSample: the main input in channels 0 and 1 of
        audio, the side chain in 2 and 3; the output replaces channels 0 and 1. The changes
        reach the plug-in at the block's first sample, as a host's automation does. */
    bool process (juce::AudioBuffer<float>& audio, int startSample, int numSamples, const ParameterChanges& changes = {});

    /** Switches processing off again; the destructor does so too. */
    void stop();

    /** A parameter's text or title, from the SDK's UTF-16 strings. */
    static juce::String toString (const Steinberg::Vst::String128);

private:
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    bool processing = false;
    int maximumBlock = 0;
};

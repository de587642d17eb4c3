#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ClapEditorBridge.h"
#include "ClapParameterBridge.h"
#include "KalvorenClapInterface.h"

#include <memory>
#include <vector>

/**
    One plug-in instance as a CLAP host sees it: the processor's lifecycle, audio ports and
    their two configurations (stereo, mono), real-time processing with parameter events at
    their sample offsets, saved state, latency and tail, all over the processor's public face.
*/
class ClapPluginInstance final
{
public:
    /** A new instance for this host; null when it cannot be made. */
    static const KvClapPlugin* create (const KvClapHost*, const KvClapPluginDescriptor*);

    /** The extension tables this plug-in offers, or null. */
    static const void* extension (const char* extensionId);

    /** The instance behind a plug-in table the host hands back; null for a foreign table. */
    static ClapPluginInstance* from (const KvClapPlugin*) noexcept;

    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing() noexcept;
    void reset() noexcept;
    KvClapProcessStatus process (const KvClapProcess&) noexcept;
    void onMainThread();

    uint32_t countPorts (bool isInput) const noexcept;
    bool getPort (uint32_t index, bool isInput, KvClapAudioPortInfo&) const;
    uint32_t countConfigurations() const noexcept { return (uint32_t) configurations.size(); }
    bool getConfiguration (uint32_t index, KvClapAudioPortsConfig&) const;
    bool selectConfiguration (KvClapId);

    bool saveState (const KvClapOutputStream&);
    bool loadState (const KvClapInputStream&);

    uint32_t latency() const noexcept;
    uint32_t tail() const noexcept;

    ClapParameterBridge& parameters() noexcept { return parameterBridge; }
    ClapEditorBridge& editor() noexcept { return editorBridge; }

    /** True when the host cannot tell, so a host without the thread check is trusted. */
    bool onHostMainThread() const noexcept;

    /** The longest state a host may hand back; Kalvoren's own is a few hundred bytes. */
    static constexpr int64_t maximumStateSize = 1 << 20;

private:
    ClapPluginInstance (const KvClapHost*, const KvClapPluginDescriptor*);
    ~ClapPluginInstance();

    static void destroy (const KvClapPlugin*);

    bool onHostAudioThread() const noexcept;
    bool applyLayout (int mainChannels);

    template <typename Sample>
    void processSlice (const KvClapProcess&, juce::AudioBuffer<Sample>& scratch, uint32_t offset, uint32_t length) noexcept;

    template <typename Sample>
    void runSlices (const KvClapProcess&, juce::AudioBuffer<Sample>& scratch) noexcept;

    /** The main bus's channel count of each offered configuration, by configuration id. */
    std::vector<int> configurations;

    const juce::ScopedJuceInitialiser_GUI juceLibrary;
    std::unique_ptr<juce::AudioProcessor> processor;
    ClapParameterBridge parameterBridge;
    ClapEditorBridge editorBridge;

    const KvClapHost* host;
    const KvClapHostThreadCheck* threadCheck = nullptr;
    const KvClapHostParams* hostParams = nullptr;
    KvClapPlugin table {};

    int mainChannels = 2;
    int sideChainChannels = 2;
    bool active = false;
    double sampleRate = 0.0;
    uint32_t maximumFrames = 0;

    // Audio-thread buffers, sized while activating.
    juce::AudioBuffer<float> scratchFloat;
    juce::AudioBuffer<double> scratchDouble;
    juce::MidiBuffer midi;

    JUCE_DECLARE_NON_COPYABLE (ClapPluginInstance)
};

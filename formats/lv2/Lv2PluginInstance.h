#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "Lv2Layout.h"
#include "ParameterTraffic.h"

#include <array>
#include <memory>
#include <vector>

class KalvorenAudioProcessor;

/**
    One instance of a bundle plug-in as an LV2 host runs it: audio ports of either layout,
    the parameters through control ports (read at the start of each run, so a value takes
    effect in the block it arrives with), any block length, and the processor's saved-state
    block through the state interface.
*/
class Lv2PluginInstance final
{
public:
    /** A new instance, or null when one cannot be made for this rate. */
    static Lv2PluginInstance* create (const Lv2Layout&, double sampleRate, const LV2_Feature* const*);
    static void destroy (Lv2PluginInstance*);

    void connect (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t frames) noexcept;
    void deactivate();

    LV2_State_Status save (LV2_State_Store_Function, LV2_State_Handle, const LV2_Feature* const*);
    LV2_State_Status restore (LV2_State_Retrieve_Function, LV2_State_Handle, const LV2_Feature* const*);

    /** The longest state a host may hand back; Kalvoren's own is a few hundred bytes. */
    static constexpr size_t maximumStateSize = 1 << 20;

private:
    Lv2PluginInstance (const Lv2Layout&, double sampleRate, uint32_t sliceLength, const LV2_URID_Map*);
    ~Lv2PluginInstance();

    void readControls() noexcept;
    void processSlice (uint32_t offset, uint32_t length) noexcept;
    const LV2_URID_Map* mapFor (const LV2_Feature* const*) const noexcept;

    const Lv2Layout& layout;
    const double sampleRate;
    const uint32_t sliceLength;
    const LV2_URID_Map* const hostMap;

    const juce::ScopedJuceInitialiser_GUI juceLibrary;
    std::unique_ptr<juce::AudioProcessor> processor;
    KalvorenAudioProcessor* kalvoren = nullptr;
    ParameterTraffic traffic;

    // The control ports, the value each held when last read (a restored state holds until
    // the host changes a port), and the processor's parameter behind each.
    std::array<const float*, Lv2Layout::controls.size()> controls {};
    std::array<float, Lv2Layout::controls.size()> lastRead {};
    std::array<int, Lv2Layout::controls.size()> parameterIndex {};

    std::vector<const float*> inputs;
    std::vector<float*> outputs;
    float* latency = nullptr;
    std::array<float*, Lv2Layout::meterCount> meters {};

    bool active = false;
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;

    JUCE_DECLARE_NON_COPYABLE (Lv2PluginInstance)
};

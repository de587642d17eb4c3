#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

/** The features the host offers, and how it states the maximum block length and the sample
    rate among its options. */
struct Lv2TestHostOptions
{
    /** False offers no features at all, as a minimal host does. */
    bool offerFeatures = true;

    /** The plug-in to load: the stereo one unless set. */
    const char* pluginUri = "urn:varne-audio:kalvoren";

    /** The atom type and size of the block length, and its value (the block size unless set); no type leaves it out. */
    const char* blockLengthType = LV2_ATOM__Int;
    uint32_t blockLengthSize = sizeof (int32_t);
    std::optional<double> blockLength;

    /** A param:sampleRate option, left out when empty. */
    const char* sampleRateType = nullptr;
    uint32_t sampleRateSize = 0;
    double sampleRate = 0.0;
};

/**
    Loads the built Kalvoren.lv2 with lilv, Debian's LV2 host library, and offers it what a
    full host does (URID mapping, options with the maximum block length, bounded block
    lengths) or nothing at all. Control ports start at the bundle's defaults and are set by
    symbol; state goes in and out through the LV2 state interface, as a host's session does.
*/
class Lv2TestHost
{
public:
    using Options = Lv2TestHostOptions;

    Lv2TestHost (double sampleRate, int maxBlockSize, const Options& = {});
    ~Lv2TestHost();

    const LilvPlugin* plugin() const noexcept { return lv2Plugin; }
    LilvWorld* world() const noexcept { return lilvWorld; }
    bool isRunning() const noexcept { return instance != nullptr; }

    /** Hands the plug-in a saved state block through its state interface. */
    bool restore (const juce::MemoryBlock& savedState);

    /** Restores a session or preset in Turtle, as lilv reads it from a host's saved session. */
    bool restoreTurtle (const juce::String& turtle);

    /** The control port with this symbol, which the next render hands the plug-in; false if there is none. */
    bool setControl (const juce::String& symbol, float value);
    float control (const juce::String& symbol) const;

    /** The state block the plug-in saves through its state interface. */
    juce::MemoryBlock save();

    /** Main input in the first channels, side chain in the next two; returns the main output.
        Each run() takes at most the block size the host was made with. */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input);

    int audioInputs() const noexcept { return (int) audioIn.size(); }
    int audioOutputs() const noexcept { return (int) audioOut.size(); }

private:
    static LV2_URID map (LV2_URID_Map_Handle, const char* uri);
    static const char* unmap (LV2_URID_Unmap_Handle, LV2_URID);
    std::vector<const LV2_Feature*> featureList();

    std::vector<std::string> uris;
    LV2_URID_Map uridMap { this, map };
    LV2_URID_Unmap uridUnmap { this, unmap };
    int32_t maxBlock;
    alignas (8) std::array<std::uint8_t, 8> blockLengthValue {}, sampleRateValue {};
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature { LV2_URID__map, &uridMap };
    LV2_Feature unmapFeature { LV2_URID__unmap, &uridUnmap };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
    LV2_Feature boundedBlockFeature { "http://lv2plug.in/ns/ext/buf-size#boundedBlockLength", nullptr };
    bool offerFeatures;

    LilvWorld* lilvWorld = nullptr;
    const LilvPlugin* lv2Plugin = nullptr;
    LilvInstance* instance = nullptr;

    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<float> controls;
};

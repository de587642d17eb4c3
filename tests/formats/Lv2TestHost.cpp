/*
 * Hosts an LV2 plug-in through lilv for tests. The constructor fills the options array, loads the
 * bundle, instantiates the plug-in by URI, connects each audio port to its own buffer and each
 * control port to a slot in controls, then activates it. URIDs come from one table owned by the
 * host; the map and unmap callbacks, lilv's state reads and writes, and the options all share it.
 * State goes in as Turtle through lilv_state_restore and comes out as Turtle, from which the
 * base64 state string is cut. Features and options point into members, so the object must stay
 * where it was built.
 */
#include "Lv2TestHost.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/parameters/parameters.h>
#include <lv2/state/state.h>

#include <cstring>
#include <limits>

namespace
{
// The predicate under which the plug-in's base64 state block appears; restore writes it and save
// searches the Turtle for it.
constexpr auto stateUri = "urn:varne-audio:kalvoren:StateString";
// The subject of both the preset that restore builds and the Turtle that save writes.
constexpr auto sessionUri = "urn:kalvoren-tests:session";

// Frees the lilv node it holds when it leaves scope, so each node made by a lilv_new_* call in
// this file is released on every return path.
struct Node
{
    explicit Node (LilvNode* n)
        : node (n)
    {
    }
    ~Node() { lilv_node_free (node); }
    LilvNode* node;
};

/** Writes value into storage as the atom type and size name it. */
void store (std::array<std::uint8_t, 8>& storage, const char* type, uint32_t size, double value)
{
    const auto copy = [&storage] (auto typed) { std::memcpy (storage.data(), &typed, sizeof (typed)); };
    const bool integer = std::strcmp (type, LV2_ATOM__Int) == 0 || std::strcmp (type, LV2_ATOM__Long) == 0;

    // Int or Long atoms become int64 at 8 bytes and int32 otherwise; other types become double at
    // 8 bytes and float otherwise. For example, LV2_ATOM__Int with size 4 and value 512 writes an
    // int32 512 into the first four bytes.
    if (integer && size == sizeof (int64_t))
        copy ((int64_t) value);
    else if (integer)
        copy ((int32_t) value);
    else if (size == sizeof (double))
        copy (value);
    else
        copy ((float) value);
}

// Answers every port lookup with no value, size 0 and type 0.
const void* noPortValue (const char*, void*, uint32_t* size, uint32_t* type)
{
    *size = 0;
    *type = 0;
    return nullptr;
}
} // namespace

Lv2TestHost::Lv2TestHost (double sampleRate, int maxBlockSize, const Options& hostOptions)
    : maxBlock (maxBlockSize)
    , offerFeatures (hostOptions.offerFeatures)
{
    if (const auto* type = hostOptions.blockLengthType)
    {
        // The block length falls back to maxBlockSize when none is set.
        store (blockLengthValue, type, hostOptions.blockLengthSize, hostOptions.blockLength.value_or (maxBlockSize));
        // The option's value points at a member array, so it lives as long as the host.
        options.push_back ({ LV2_OPTIONS_INSTANCE,
                             0,
                             map (this, LV2_BUF_SIZE__maxBlockLength),
                             hostOptions.blockLengthSize,
                             map (this, type),
                             blockLengthValue.data() });
    }

    if (const auto* type = hostOptions.sampleRateType)
    {
        store (sampleRateValue, type, hostOptions.sampleRateSize, hostOptions.sampleRate);
        options.push_back ({ LV2_OPTIONS_INSTANCE,
                             0,
                             map (this, LV2_PARAMETERS__sampleRate),
                             hostOptions.sampleRateSize,
                             map (this, type),
                             sampleRateValue.data() });
    }

    // An entry with key 0 and a null value ends the options array. optionsFeature.data is taken
    // only after the last push_back, because push_back can reallocate the vector.
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
    optionsFeature.data = options.data();

    lilvWorld = lilv_world_new();
    const Node bundle { lilv_new_file_uri (lilvWorld, nullptr, (juce::String (KALVOREN_LV2_BUNDLE) + "/").toRawUTF8()) };
    lilv_world_load_bundle (lilvWorld, bundle.node);

    const Node uri { lilv_new_uri (lilvWorld, hostOptions.pluginUri) };
    lv2Plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (lilvWorld), uri.node);

    // When the URI is not in the bundle, or instantiation fails, instance stays null. isRunning
    // then reports false and render returns an empty buffer.
    if (lv2Plugin == nullptr)
        return;

    const auto features = featureList();
    instance = lilv_plugin_instantiate (lv2Plugin, sampleRate, features.data());

    if (instance == nullptr)
        return;

    const Node audioClass { lilv_new_uri (lilvWorld, LV2_CORE__AudioPort) };
    const Node inputClass { lilv_new_uri (lilvWorld, LV2_CORE__InputPort) };
    const Node controlClass { lilv_new_uri (lilvWorld, LV2_CORE__ControlPort) };
    const auto numPorts = lilv_plugin_get_num_ports (lv2Plugin);
    // Sized to every port, not just control ports, so a port's index addresses its slot directly;
    // audio ports leave an unused zero slot.
    controls.resize (numPorts);

    std::vector<float> defaults (numPorts);
    // Only the defaults are read. Ports without a declared default give NaN, which becomes 0
    // below.
    lilv_plugin_get_port_ranges_float (lv2Plugin, nullptr, nullptr, defaults.data());

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (lv2Plugin, i);
        const auto isInput = lilv_port_is_a (lv2Plugin, port, inputClass.node);

        if (lilv_port_is_a (lv2Plugin, port, audioClass.node))
        {
            auto& buffers = isInput ? audioIn : audioOut;
            // Buffers are made in port order, so audioIn order matches the input channel order in
            // render. If the outer vector grows, moving an inner vector keeps its data, so ports
            // connected earlier stay connected.
            buffers.emplace_back ((size_t) maxBlockSize);
            lilv_instance_connect_port (instance, i, buffers.back().data());
        }
        else if (lilv_port_is_a (lv2Plugin, port, controlClass.node))
        {
            controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            // controls is never resized after this, so the connected pointer stays valid.
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
    }

    lilv_instance_activate (instance);
}

Lv2TestHost::~Lv2TestHost()
{
    // The instance is deactivated and freed before the world that holds its plug-in description.
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    lilv_world_free (lilvWorld);
}

std::vector<const LV2_Feature*> Lv2TestHost::featureList()
{
    // Without features, the list is only the null terminator.
    if (! offerFeatures)
        return { nullptr };

    return { &mapFeature, &unmapFeature, &optionsFeature, &boundedBlockFeature, nullptr };
}

LV2_URID Lv2TestHost::map (LV2_URID_Map_Handle handle, const char* uri)
{
    // Linear search over uris. A URID is its index plus one, so 0 is never handed out. For
    // example, the first new URI gets 1, the second 2, and the first again gets 1.
    auto& table = static_cast<Lv2TestHost*> (handle)->uris;

    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == uri)
            return (LV2_URID) i + 1;

    table.emplace_back (uri);
    return (LV2_URID) table.size();
}

const char* Lv2TestHost::unmap (LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    auto& table = static_cast<Lv2TestHost*> (handle)->uris;
    // Returns null for 0 and for any id this host never handed out.
    return urid >= 1 && urid <= table.size() ? table[urid - 1].c_str() : nullptr;
}

bool Lv2TestHost::restore (const juce::MemoryBlock& savedState)
{
    const auto* pluginUri = lilv_node_as_uri (lilv_plugin_get_uri (lv2Plugin));
    // Wraps the block in a minimal preset applied to the loaded plug-in, with the base64 text as a
    // string under stateUri. It then takes the same path as a stored session.
    return restoreTurtle (juce::String ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                        "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                        "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n")
                          + "<" + sessionUri + "> a pset:Preset ;\n" + "    lv2:appliesTo <" + pluginUri + "> ;\n" + "    state:state [ <"
                          + stateUri + "> \"" + savedState.toBase64Encoding() + "\" ] .\n");
}

bool Lv2TestHost::restoreTurtle (const juce::String& turtle)
{
    // Parsing with the host's uridMap makes the state's URIDs match the ones the plug-in receives.
    auto* state = lilv_state_new_from_string (lilvWorld, &uridMap, turtle.toRawUTF8());

    if (state == nullptr)
        return false;

    // The state's own port values, if any, set the control ports, as a host does.
    const auto features = featureList();
    lilv_state_restore (
        state,
        instance,
        [] (const char* symbol, void* host, const void* value, uint32_t size, uint32_t type)
        {
            auto& self = *static_cast<Lv2TestHost*> (host);

            // Only 4-byte float atoms reach a control port; values of any other type or size are
            // skipped.
            if (size == sizeof (float) && type == map (&self, LV2_ATOM__Float))
                self.setControl (symbol, *static_cast<const float*> (value));
        },
        this,
        0,
        features.data());
    lilv_state_free (state);
    // Returns true once the Turtle has parsed, whatever the state held.
    return true;
}

bool Lv2TestHost::setControl (const juce::String& symbol, float value)
{
    const Node node { lilv_new_string (lilvWorld, symbol.toRawUTF8()) };
    const auto* port = lilv_plugin_get_port_by_symbol (lv2Plugin, node.node);

    if (port == nullptr)
        return false;

    // The slot is the memory connected to the port, so the plug-in reads the value on its next
    // run.
    controls[lilv_port_get_index (lv2Plugin, port)] = value;
    return true;
}

float Lv2TestHost::control (const juce::String& symbol) const
{
    const Node node { lilv_new_string (lilvWorld, symbol.toRawUTF8()) };
    const auto* port = lilv_plugin_get_port_by_symbol (lv2Plugin, node.node);
    // An unknown symbol gives NaN rather than a port value.
    return port != nullptr ? controls[lilv_port_get_index (lv2Plugin, port)] : std::numeric_limits<float>::quiet_NaN();
}

juce::MemoryBlock Lv2TestHost::save()
{
    const auto features = featureList();
    auto* state = lilv_state_new_from_instance (lv2Plugin,
                                                instance,
                                                &uridMap,
                                                nullptr,
                                                nullptr,
                                                nullptr,
                                                nullptr,
                                                noPortValue,
                                                nullptr,
                                                LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                                features.data());

    if (state == nullptr)
        return {};

    // The state is written as Turtle under sessionUri. The base64 block is the text between the
    // first quote after stateUri and the next quote.
    auto* text = lilv_state_to_string (lilvWorld, &uridMap, &uridUnmap, state, sessionUri, nullptr);
    const auto session = juce::String::fromUTF8 (text);
    lilv_free (text);
    lilv_state_free (state);

    const auto encoded = session.fromFirstOccurrenceOf (stateUri, false, false)
                             .fromFirstOccurrenceOf ("\"", false, false)
                             .upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock block;
    block.fromBase64Encoding (encoded);
    return block;
}

juce::AudioBuffer<float> Lv2TestHost::render (const juce::AudioBuffer<float>& input)
{
    const auto length = input.getNumSamples();
    // Made with one channel per output port; it is only returned if the checks below pass.
    juce::AudioBuffer<float> output ((int) audioOut.size(), length);

    // Input channels beyond the number of input ports are ignored.
    if (instance == nullptr || input.getNumChannels() < (int) audioIn.size())
        return {};

    // Runs in chunks of at most maxBlock samples. For example, 1200 samples with maxBlock 512 run
    // as 512, 512 and 176, each copied in, run, then copied out at its offset.
    for (int start = 0; start < length; start += maxBlock)
    {
        const auto count = juce::jmin (maxBlock, length - start);

        for (size_t ch = 0; ch < audioIn.size(); ++ch)
            std::copy_n (input.getReadPointer ((int) ch, start), count, audioIn[ch].data());

        lilv_instance_run (instance, (uint32_t) count);

        for (size_t ch = 0; ch < audioOut.size(); ++ch)
            output.copyFrom ((int) ch, start, audioOut[ch].data(), count);
    }

    return output;
}

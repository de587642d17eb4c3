#include "Lv2TestHost.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/parameters/parameters.h>
#include <lv2/state/state.h>

#include <cstring>

namespace
{
constexpr auto pluginUri = "urn:varne-audio:kalvoren";
constexpr auto stateUri = "urn:varne-audio:kalvoren:StateString";
constexpr auto sessionUri = "urn:kalvoren-tests:session";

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

    if (integer && size == sizeof (int64_t))
        copy ((int64_t) value);
    else if (integer)
        copy ((int32_t) value);
    else if (size == sizeof (double))
        copy (value);
    else
        copy ((float) value);
}

const void* noPortValue (const char*, void*, uint32_t* size, uint32_t* type)
{
    *size = 0;
    *type = 0;
    return nullptr;
}
} // namespace

Lv2TestHost::Lv2TestHost (double sampleRate, int maxBlockSize, const Options& hostOptions)
    : maxBlock (maxBlockSize)
{
    if (const auto* type = hostOptions.blockLengthType)
    {
        store (blockLengthValue, type, hostOptions.blockLengthSize, hostOptions.blockLength.value_or (maxBlockSize));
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

    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
    optionsFeature.data = options.data();

    lilvWorld = lilv_world_new();
    const Node bundle { lilv_new_file_uri (lilvWorld, nullptr, (juce::String (KALVOREN_LV2_BUNDLE) + "/").toRawUTF8()) };
    lilv_world_load_bundle (lilvWorld, bundle.node);

    const Node uri { lilv_new_uri (lilvWorld, pluginUri) };
    lv2Plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (lilvWorld), uri.node);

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
    controls.resize (numPorts);

    std::vector<float> defaults (numPorts);
    lilv_plugin_get_port_ranges_float (lv2Plugin, nullptr, nullptr, defaults.data());

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (lv2Plugin, i);
        const auto isInput = lilv_port_is_a (lv2Plugin, port, inputClass.node);

        if (lilv_port_is_a (lv2Plugin, port, audioClass.node))
        {
            auto& buffers = isInput ? audioIn : audioOut;
            buffers.emplace_back ((size_t) maxBlockSize);
            lilv_instance_connect_port (instance, i, buffers.back().data());
        }
        else if (lilv_port_is_a (lv2Plugin, port, controlClass.node))
        {
            controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
        else
        {
            lilv_instance_connect_port (instance, i, isInput ? atomIn.data() : atomOut.data());
        }
    }

    lilv_instance_activate (instance);
}

Lv2TestHost::~Lv2TestHost()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    lilv_world_free (lilvWorld);
}

std::vector<const LV2_Feature*> Lv2TestHost::featureList()
{
    return { &mapFeature, &unmapFeature, &optionsFeature, &boundedBlockFeature, nullptr };
}

LV2_URID Lv2TestHost::map (LV2_URID_Map_Handle handle, const char* uri)
{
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
    return urid >= 1 && urid <= table.size() ? table[urid - 1].c_str() : nullptr;
}

bool Lv2TestHost::restore (const juce::MemoryBlock& savedState)
{
    const auto session = juce::String ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                       "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                       "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n")
                         + "<" + sessionUri + "> a pset:Preset ;\n" + "    lv2:appliesTo <" + pluginUri + "> ;\n" + "    state:state [ <"
                         + stateUri + "> \"" + savedState.toBase64Encoding() + "\" ] .\n";

    auto* state = lilv_state_new_from_string (lilvWorld, &uridMap, session.toRawUTF8());

    if (state == nullptr)
        return false;

    const auto features = featureList();
    lilv_state_restore (state, instance, nullptr, nullptr, 0, features.data());
    lilv_state_free (state);
    return true;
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
    juce::AudioBuffer<float> output ((int) audioOut.size(), length);

    for (int start = 0; start < length; start += maxBlock)
    {
        const auto count = juce::jmin (maxBlock, length - start);

        for (size_t ch = 0; ch < audioIn.size(); ++ch)
            std::copy_n (input.getReadPointer ((int) ch, start), count, audioIn[ch].data());

        // An empty event sequence in, room for the plug-in's events out.
        auto* in = reinterpret_cast<LV2_Atom_Sequence*> (atomIn.data());
        in->atom = { sizeof (LV2_Atom_Sequence_Body), map (this, LV2_ATOM__Sequence) };
        in->body = { 0, 0 };
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
        out->atom = { (uint32_t) (atomOut.size() - sizeof (LV2_Atom)), map (this, LV2_ATOM__Chunk) };

        lilv_instance_run (instance, (uint32_t) count);

        for (size_t ch = 0; ch < audioOut.size(); ++ch)
            output.copyFrom ((int) ch, start, audioOut[ch].data(), count);
    }

    return output;
}

/*
 * Checks that the LV2 and VST3 builds agree with the VST2 build on ports, sound and saved state.
 * The anonymous namespace supplies shared test audio, a stereo difference measure and a fixture
 * that sets a VST2 reference away from its defaults while starting an LV2 host. Each `TEST_F` gets
 * a fresh fixture. It either hands the VST2 chunk to another format and compares rendered audio or
 * bytes, or inspects the LV2 bundle's port declarations through lilv. Every comparison is paired
 * with a check that the settings made a real difference.
 */
#include "Lv2TestHost.h"
#include "Vst2Reference.h"
#include "Vst3TestHost.h"
#include "engine/ParameterTable.h"
#include "support/SpeechBuffer.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Settings away from every default, so a state that failed to arrive shows. */
constexpr std::array<float, 5> settings { 1.0f, 0.72f, 0.35f, 0.6f, 0.8f };

/** Stereo speech on the main input and quieter, different speech on the side chain. */
juce::AudioBuffer<float> material (double seconds)
{
    // Four channels: 0 and 1 are the main input, and 2 and 3 are the side chain.
    auto audio = speechBuffer (4, sampleRate, seconds, 17);

    // A gain of 0.5 puts the side chain about 6 dB below the main input.
    for (int ch = 2; ch < 4; ++ch)
        audio.applyGain (ch, 0, audio.getNumSamples(), 0.5f);

    return audio;
}

// Returns the largest absolute sample difference over the two output channels only. `b` must have
// at least as many samples and two channels as `a` has.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return largest;
}

class CrossFormat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An assertion failing in `SetUp` stops the test before its body runs.
        ASSERT_TRUE (lv2.isRunning());

        // Only the VST2 reference gets the settings directly; the tests hand them to the other
        // builds through its chunk.
        for (int i = 0; i < (int) settings.size(); ++i)
            vst2.setParameter (i, settings[(size_t) i]);
    }

    // Both hosts run at the same rate and block size, so renders line up sample for sample.
    Vst2Reference vst2 { sampleRate, blockSize };
    Lv2TestHost lv2 { sampleRate, blockSize };
};
} // namespace

// Each plug-in of the bundle offers the parameter table's parameters as control ports, its
// side-chain inputs as optional side-chain ports, and requires no feature of its host.
TEST (Lv2Bundle, DeclaresTheParameterTableAsControlPortsAndRequiresNothing)
{
    // The stereo plug-in and the mono plug-in of the bundle are checked alike.
    for (const auto* uri : { "urn:varne-audio:kalvoren", "urn:varne-audio:kalvoren:mono" })
    {
        SCOPED_TRACE (uri);
        Lv2TestHost::Options options;
        options.pluginUri = uri;
        Lv2TestHost host (sampleRate, blockSize, options);
        ASSERT_NE (host.plugin(), nullptr);
        auto* world = host.world();
        const auto* plugin = host.plugin();

        // Wraps each URI node in a `unique_ptr` whose deleter is `lilv_node_free`, so the nodes
        // are released when the loop body ends.
        const auto node = [world] (const char* u)
        { return std::unique_ptr<LilvNode, void (*) (LilvNode*)> (lilv_new_uri (world, u), lilv_node_free); };
        const auto controlPort = node (LV2_CORE__ControlPort), inputPort = node (LV2_CORE__InputPort),
                   audioPort = node (LV2_CORE__AudioPort);
        const auto toggled = node (LV2_CORE__toggled), sideChain = node (LV2_CORE_PREFIX "isSideChain"),
                   optional = node (LV2_CORE__connectionOptional), unitProperty = node ("http://lv2plug.in/ns/extensions/units#unit");

        // The bundle must require no host feature, so the list has to be empty; lilv hands over
        // ownership of the list.
        auto* required = lilv_plugin_get_required_features (plugin);
        EXPECT_EQ (lilv_nodes_size (required), 0u);
        lilv_nodes_free (required);

        for (const auto* info : { &ParameterTable::enable,
                                  &ParameterTable::level,
                                  &ParameterTable::sense,
                                  &ParameterTable::amount,
                                  &ParameterTable::sideChain })
        {
            SCOPED_TRACE (info->id);
            auto* symbol = lilv_new_string (world, info->id);
            const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbol);
            lilv_node_free (symbol);
            ASSERT_NE (port, nullptr);
            EXPECT_TRUE (lilv_port_is_a (plugin, port, controlPort.get()));
            EXPECT_TRUE (lilv_port_is_a (plugin, port, inputPort.get()));

            auto* name = lilv_port_get_name (plugin, port);
            EXPECT_STREQ (lilv_node_as_string (name), info->name);
            lilv_node_free (name);

            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range (plugin, port, &def, &min, &max);
            ASSERT_TRUE (def != nullptr && min != nullptr && max != nullptr);
            // The port range must match the parameter's normalised ends 0 and 1 converted to the
            // port's units, and the default converted the same way.
            EXPECT_FLOAT_EQ (lilv_node_as_float (min), (float) info->toUnits (0.0));
            EXPECT_FLOAT_EQ (lilv_node_as_float (max), (float) info->toUnits (1.0));
            EXPECT_FLOAT_EQ (lilv_node_as_float (def), (float) info->toUnits (info->defaultValue));
            lilv_node_free (def);
            lilv_node_free (min);
            lilv_node_free (max);

            auto* units = lilv_port_get_value (plugin, port, unitProperty.get());
            // Takes the first unit URI if the port has one, or an empty string otherwise.
            const juce::String unit = lilv_nodes_size (units) > 0 ? lilv_node_as_uri (lilv_nodes_get_first (units)) : "";
            lilv_nodes_free (units);
            // A parameter in dB expects a URI ending in `units#db`, and one in % expects
            // `units#pc`. Any other unit expects no unit, and the port must then be a toggled
            // switch.
            const juce::String expectedUnit =
                juce::String (info->unit) == "dB" ? "units#db" : (juce::String (info->unit) == "%" ? "units#pc" : "");

            if (expectedUnit.isEmpty())
                EXPECT_TRUE (lilv_port_has_property (plugin, port, toggled.get())) << "a switch without a unit";
            else
                EXPECT_TRUE (unit.endsWith (expectedUnit)) << unit;
        }

        // The last two audio inputs are the side-chain's, which a host may leave unconnected.
        std::vector<bool> sideChainInputs;

        // Collects, in port index order, one flag per audio input telling whether it is a
        // side-chain port.
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);

            if (lilv_port_is_a (plugin, port, audioPort.get()) && lilv_port_is_a (plugin, port, inputPort.get()))
            {
                const auto isSideChain = lilv_port_has_property (plugin, port, sideChain.get());
                // A side-chain input must also be marked connection-optional, and a main input
                // must not be.
                EXPECT_EQ (isSideChain, lilv_port_has_property (plugin, port, optional.get())) << "port " << i;
                sideChainInputs.push_back (isSideChain);
            }
        }

        // The mono plug-in yields {false, true, true}: one main input followed by the two
        // side-chain inputs.
        ASSERT_GE (sideChainInputs.size(), 3u);
        EXPECT_EQ (std::count (sideChainInputs.begin(), sideChainInputs.end(), true), 2);
        EXPECT_TRUE (sideChainInputs.back() && sideChainInputs[sideChainInputs.size() - 2]);
    }
}

TEST_F (CrossFormat, Lv2BuildWithTheVst2StateRendersWhatTheVst2BuildRenders)
{
    // The LV2 build must accept the raw VST2 chunk as its state.
    ASSERT_TRUE (lv2.restore (vst2.saveChunk()));

    const auto input = material (3.0);
    const auto expected = vst2.render (input);
    const auto rendered = lv2.render (input);

    ASSERT_EQ (rendered.getNumChannels(), 2);
    // A tolerance of 1e-6 allows rounding-level differences only.
    EXPECT_LE (largestDifference (rendered, expected), 1.0e-6f);

    // The comparison means something only if the settings changed the sound.
    Vst2Reference defaults (sampleRate, blockSize);
    EXPECT_GT (largestDifference (defaults.render (input), expected), 1.0e-3f);
}

TEST_F (CrossFormat, StateTravelsFromVst2ToLv2AndBack)
{
    const auto chunk = vst2.saveChunk();
    ASSERT_TRUE (lv2.restore (chunk));

    const auto lv2State = lv2.save();
    // The LV2 state must come back byte for byte as the VST2 chunk.
    EXPECT_EQ (lv2State, chunk);

    Vst2Reference restored (sampleRate, blockSize);
    // A fresh VST2 instance loads the LV2 bytes, so only the round-tripped state can supply the
    // settings.
    restored.loadChunk (lv2State);

    for (int i = 0; i < (int) settings.size(); ++i)
        EXPECT_FLOAT_EQ (restored.parameter (i), settings[(size_t) i]) << "parameter " << i;
}

TEST_F (CrossFormat, Vst3BuildRestoresTheVst2StateAndSavesItBack)
{
    const auto chunk = vst2.saveChunk();
    juce::MemoryBlock untouchedState, saved;

    {
        // Scoped so each VST3 host is destroyed before the next one is created.
        Vst3TestHost untouched;
        ASSERT_TRUE (untouched.isRunning());
        untouchedState = untouched.getState();
    }

    {
        Vst3TestHost vst3;
        ASSERT_TRUE (vst3.setState (chunk));
        saved = vst3.getState();
    }

    // JUCE's VST3 wrapper appends a block of its own after the plug-in's state.
    ASSERT_GT (saved.getSize(), chunk.getSize());
    // The first `chunk.getSize()` bytes of the VST3 state must equal the VST2 chunk.
    EXPECT_EQ (juce::MemoryBlock (saved.getData(), chunk.getSize()), chunk);
    // The default state's prefix must differ, or the previous check would pass without the
    // restore. `jmin` avoids reading past a default state shorter than the chunk.
    EXPECT_NE (juce::MemoryBlock (untouchedState.getData(), juce::jmin (chunk.getSize(), untouchedState.getSize())), chunk);

    // A session saved by the VST3 build, reopened by the VST3 build.
    Vst3TestHost reopened;
    ASSERT_TRUE (reopened.setState (saved));
    // Restoring the full VST3 state and saving it again must reproduce the same bytes.
    EXPECT_EQ (reopened.getState(), saved);
}

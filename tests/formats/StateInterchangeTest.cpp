#include "ClapTestHost.h"
#include "Lv2TestHost.h"
#include "Vst2Reference.h"
#include "Vst3TestHost.h"
#include "engine/ParameterTable.h"

#include <gtest/gtest.h>

#include <functional>

// A session moves between formats: a state saved by any build must restore the same settings
// in every other. Each build saves through its own host interface, with the settings set the
// way its hosts set them, and each loading build is read back the same way.
namespace
{
using Values = std::array<float, 5>;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

juce::MemoryBlock savedByVst2 (const Values& values)
{
    Vst2Reference vst2 (sampleRate, blockSize);

    for (int i = 0; i < 5; ++i)
        vst2.setParameter (i, values[(size_t) i]);

    return vst2.saveChunk();
}

Values loadedByVst2 (const juce::MemoryBlock& state)
{
    Vst2Reference vst2 (sampleRate, blockSize);
    vst2.loadChunk (state);
    Values values {};

    for (int i = 0; i < 5; ++i)
        values[(size_t) i] = vst2.parameter (i);

    return values;
}

juce::MemoryBlock savedByVst3 (const Values& values)
{
    Vst3TestHost vst3;
    EXPECT_TRUE (vst3.start (sampleRate, blockSize));
    Vst3TestHost::ParameterChanges changes;

    for (int i = 0; i < 5; ++i)
        changes.emplace_back (vst3.parameterInfo (i).id, values[(size_t) i]);

    juce::AudioBuffer<float> audio (4, blockSize);
    audio.clear();
    EXPECT_TRUE (vst3.process (audio, 0, blockSize, changes));
    vst3.stop();
    return vst3.getState();
}

Values loadedByVst3 (const juce::MemoryBlock& state)
{
    Vst3TestHost vst3;
    EXPECT_TRUE (vst3.setState (state));
    Values values {};

    for (int i = 0; i < 5; ++i)
        values[(size_t) i] = (float) vst3.editController().getParamNormalized (vst3.parameterInfo (i).id);

    return values;
}

// LV2 hosts set the values through the control ports, in the parameter table's units; the
// settings then reach the saved state with the next run.
juce::MemoryBlock savedByLv2 (const Values& values, const char* uri)
{
    Lv2TestHost::Options options;
    options.pluginUri = uri;
    Lv2TestHost lv2 (sampleRate, blockSize, options);
    const std::array<const ParameterInfo*, 5> table { &ParameterTable::enable,
                                                      &ParameterTable::level,
                                                      &ParameterTable::sense,
                                                      &ParameterTable::amount,
                                                      &ParameterTable::sideChain };

    for (size_t i = 0; i < 5; ++i)
        EXPECT_TRUE (lv2.setControl (table[i]->id, i == 0 ? values[i] : (float) table[i]->toUnits (values[i])));

    juce::AudioBuffer<float> silence (lv2.audioInputs(), 64);
    silence.clear();
    lv2.render (silence);
    return lv2.save();
}

Values loadedByLv2 (const juce::MemoryBlock& state, const char* uri)
{
    Lv2TestHost::Options options;
    options.pluginUri = uri;
    Lv2TestHost lv2 (sampleRate, blockSize, options);
    EXPECT_TRUE (lv2.restore (state));
    return loadedByVst2 (lv2.save());
}

constexpr auto stereoLv2 = "urn:varne-audio:kalvoren";
constexpr auto monoLv2 = "urn:varne-audio:kalvoren:mono";

juce::MemoryBlock savedByClap (const Values& values)
{
    ClapTestHost clap;
    std::vector<ClapTestHost::Change> changes;

    for (uint32_t i = 0; i < 5; ++i)
        changes.push_back ({ 0, i, values[i] });

    clap.flush (changes);
    return clap.saveState();
}

Values loadedByClap (const juce::MemoryBlock& state)
{
    ClapTestHost clap;
    EXPECT_TRUE (clap.loadState (state));
    Values values {};

    for (uint32_t i = 0; i < 5; ++i)
        values[i] = (float) clap.value (i);

    return values;
}

struct Format
{
    const char* name;
    std::function<juce::MemoryBlock (const Values&)> save;
    std::function<Values (const juce::MemoryBlock&)> load;
};
} // namespace

TEST (StateInterchange, EveryFormatRestoresWhatEveryFormatSaved)
{
    const Format formats[] = {
        { "VST2", savedByVst2, loadedByVst2 },
        { "VST3", savedByVst3, loadedByVst3 },
        { "LV2",
          [] (const Values& v) { return savedByLv2 (v, stereoLv2); },
          [] (const juce::MemoryBlock& s) { return loadedByLv2 (s, stereoLv2); } },
        { "LV2 mono",
          [] (const Values& v) { return savedByLv2 (v, monoLv2); },
          [] (const juce::MemoryBlock& s) { return loadedByLv2 (s, monoLv2); } },
        { "CLAP", savedByClap, loadedByClap },
    };

    // Settings away from every default and different for each saving format, so a state
    // that failed to arrive, or arrived from the wrong row, shows.
    const Values settings[] = {
        { 0.0f, 0.72f, 0.35f, 0.6f, 0.8f },   { 1.0f, 0.1f, 0.9f, 0.25f, 0.5f },    { 0.0f, 0.333f, 0.666f, 0.05f, 0.95f },
        { 1.0f, 0.625f, 0.25f, 0.7f, 0.45f }, { 1.0f, 0.875f, 0.125f, 0.4f, 0.2f },
    };

    juce::String table = "saved by \\ loaded by:";

    for (const auto& loader : formats)
        table << " " << loader.name;

    for (size_t row = 0; row < std::size (formats); ++row)
    {
        const auto state = formats[row].save (settings[row]);
        ASSERT_GT (state.getSize(), 0u) << formats[row].name;
        table << "\n" << juce::String (formats[row].name).paddedRight (' ', 20);

        for (const auto& loader : formats)
        {
            SCOPED_TRACE (juce::String (formats[row].name) + " -> " + loader.name);
            const auto loaded = loader.load (state);
            bool same = true;

            for (size_t i = 0; i < 5; ++i)
            {
                EXPECT_NEAR (loaded[i], settings[row][i], 1.0e-6f) << "parameter " << i;
                same = same && std::abs (loaded[i] - settings[row][i]) <= 1.0e-6f;
            }

            table << " " << (same ? "ok" : "FAIL");
        }
    }

    std::cout << table << std::endl;
}

// The CLAP build shows hosts the same numeric parameter ids as the VST3 build, so a host
// that maps automation between the two finds the same parameter.
TEST (StateInterchange, ClapParameterIdsAreTheVst3Builds)
{
    Vst3TestHost vst3;
    ClapTestHost clap;
    ASSERT_TRUE (vst3.isRunning());
    ASSERT_TRUE (clap.isRunning());

    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ (clap.parameterInfo (i).id, vst3.parameterInfo ((int) i).id) << "parameter " << i;
}

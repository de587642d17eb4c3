#include <gtest/gtest.h>

#include "ClapTestHost.h"
#include "support/HostileXml.h"

#include <string>
#include <utility>
#include <vector>

namespace
{
/** A block saved by the VST2 build of version 1.1.0, as users' projects hold it. */
juce::MemoryBlock stateSavedByTheVst2Build()
{
    juce::MemoryBlock block;
    juce::File (KALVOREN_TEST_DATA_DIR).getChildFile ("state-1.1.0-custom.bin").loadFileAsData (block);
    return block;
}

/** Blocks the plug-in does not take as a saved state of its own, each with what it is. */
std::vector<std::pair<std::string, juce::MemoryBlock>> unrecognisedStates()
{
    const auto saved = stateSavedByTheVst2Build();
    std::vector<std::pair<std::string, juce::MemoryBlock>> states;
    states.emplace_back ("nothing", juce::MemoryBlock());

    juce::MemoryBlock random (300);
    juce::Random (42).fillBitsRandomly (random.getData(), random.getSize());
    states.emplace_back ("random bytes", random);

    states.emplace_back ("a block cut short", juce::MemoryBlock (saved.getData(), saved.getSize() - 20));

    auto negativeLength = saved;
    negativeLength.copyFrom ("\xff\xff\xff\xff", 4, 4);
    states.emplace_back ("a negative length", negativeLength);

    // The first digit of Level's value, "0.25".
    auto notUtf8 = saved;
    notUtf8[0x56] = (char) 0xff;
    states.emplace_back ("text that is not UTF-8", notUtf8);

    states.emplace_back ("another plug-in's state", savedStateEnvelope ("<OTHERPLUGIN dbMain=\"0.75\"/>"));

    for (const auto& c : HostileXml::savedStates)
        states.emplace_back (c.description, savedStateEnvelope (c.text));

    return states;
}

void expectValues (const ClapTestHost& host, const std::array<double, 5>& expected)
{
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_NEAR (host.value (i), expected[i], 1.0e-6) << "parameter " << i;
}
} // namespace

TEST (ClapState, RestoresTheVst2BuildsSavedStateAndSavesTheSameBytes)
{
    const auto saved = stateSavedByTheVst2Build();
    ASSERT_GT (saved.getSize(), 9u);

    // Read in one go, and a few bytes at a time as a host's stream may hand them over.
    for (const int bytesPerRead : { 1 << 16, 5, 1 })
    {
        SCOPED_TRACE (bytesPerRead);
        ClapTestHost host;
        ASSERT_TRUE (host.isRunning());
        expectValues (host, { 1.0, 0.5, 0.0, 1.0, 0.0 });

        ASSERT_TRUE (host.loadState (saved, bytesPerRead));
        expectValues (host, { 0.0, 0.25, 0.5, 0.123, 0.75 });

        // The host is told to read the values again, and is not sent them as changes of its own.
        EXPECT_EQ (host.rescans, std::vector<uint32_t> { kvClapParamRescanValues });
        EXPECT_EQ (host.flushRequests, 0);

        // Unlike JUCE's VST3 wrapper, nothing is appended: the state is the other formats' block.
        EXPECT_EQ (host.saveState(), saved);
    }
}

TEST (ClapState, ASessionSavedByTheClapBuildReopens)
{
    juce::MemoryBlock saved;

    {
        ClapTestHost host;
        ASSERT_TRUE (host.isRunning());
        host.flush ({ { 0, 0, 0.0 }, { 0, 1, 0.72 }, { 0, 2, 0.35 }, { 0, 3, 0.6 }, { 0, 4, 0.8 } });
        saved = host.saveState();
        ASSERT_GT (saved.getSize(), 0u);
    }

    ClapTestHost reopened;
    ASSERT_TRUE (reopened.loadState (saved));
    expectValues (reopened, { 0.0, 0.72, 0.35, 0.6, 0.8 });
    EXPECT_EQ (reopened.saveState(), saved);
}

// A state the plug-in does not apply is reported as not loaded: the host must not believe a
// preset took effect that left every value as it was.
TEST (ClapState, AStreamThatFailsOrAnUnrecognisedStateChangesNothing)
{
    ClapTestHost host;
    ASSERT_TRUE (host.isRunning());
    ASSERT_TRUE (host.loadState (stateSavedByTheVst2Build()));
    const auto before = host.saveState();
    host.rescans.clear();

    for (const auto& [description, block] : unrecognisedStates())
    {
        SCOPED_TRACE (description);
        EXPECT_FALSE (host.loadState (block));
        expectValues (host, { 0.0, 0.25, 0.5, 0.123, 0.75 });
    }

    EXPECT_TRUE (host.rescans.empty());

    const auto& plugin = host.instance();
    const auto* state = host.extension<KvClapPluginState> (KV_CLAP_EXT_STATE);
    const KvClapInputStream failing { nullptr, [] (const KvClapInputStream*, void*, uint64_t) { return (int64_t) -1; } };
    EXPECT_FALSE (state->load (&plugin, &failing));
    const KvClapOutputStream full { nullptr, [] (const KvClapOutputStream*, const void*, uint64_t) { return (int64_t) 0; } };
    EXPECT_FALSE (state->save (&plugin, &full));
    EXPECT_FALSE (state->load (&plugin, nullptr));

    // A stream that never ends is cut off instead of filling memory.
    const KvClapInputStream endless { nullptr, [] (const KvClapInputStream*, void*, uint64_t size) { return (int64_t) size; } };
    EXPECT_FALSE (state->load (&plugin, &endless));

    EXPECT_EQ (host.saveState(), before);
}

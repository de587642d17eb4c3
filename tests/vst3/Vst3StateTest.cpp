#include <gtest/gtest.h>

#include "Vst3TestHost.h"

namespace
{
/** A block saved by the VST2 build of version 1.1.0, as users' projects hold it. */
juce::MemoryBlock stateSavedByTheVst2Build()
{
    juce::MemoryBlock block;
    juce::File (KALVOREN_TEST_DATA_DIR).getChildFile ("state-1.1.0-custom.bin").loadFileAsData (block);
    return block;
}

void expectControllerValues (Vst3TestHost& host, const std::array<double, 5>& expected)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (host.editController().getParamNormalized (host.parameterInfo (i).id), expected[(size_t) i], 1.0e-6)
            << "parameter " << i;
}
} // namespace

TEST (Vst3State, RestoresTheVst2BuildsSavedStateAndSavesItBack)
{
    const auto saved = stateSavedByTheVst2Build();
    ASSERT_GT (saved.getSize(), 9u);

    Vst3TestHost host;
    ASSERT_TRUE (host.isRunning());
    expectControllerValues (host, { 1.0, 0.5, 0.0, 1.0, 0.0 });

    ASSERT_TRUE (host.setState (saved));
    expectControllerValues (host, { 0.0, 0.25, 0.5, 0.123, 0.75 });

    // JUCE's VST3 wrapper appends a block of its own after the plug-in's state, which it
    // reads back but older sessions lack.
    const auto resaved = host.getState();
    ASSERT_GT (resaved.getSize(), saved.getSize());
    EXPECT_EQ (juce::MemoryBlock (resaved.getData(), saved.getSize()), saved);

    // A session saved by the VST3 build, reopened by the VST3 build.
    Vst3TestHost reopened;
    ASSERT_TRUE (reopened.setState (resaved));
    expectControllerValues (reopened, { 0.0, 0.25, 0.5, 0.123, 0.75 });
    EXPECT_EQ (reopened.getState(), resaved);
}

TEST (Vst3State, AnUnrecognisedStateChangesNothing)
{
    Vst3TestHost host;
    ASSERT_TRUE (host.isRunning());
    ASSERT_TRUE (host.setState (stateSavedByTheVst2Build()));
    const auto before = host.getState();

    juce::MemoryBlock garbage (300);
    juce::Random (42).fillBitsRandomly (garbage.getData(), garbage.getSize());
    host.setState (garbage);

    expectControllerValues (host, { 0.0, 0.25, 0.5, 0.123, 0.75 });
    EXPECT_EQ (host.getState(), before);
}

/*
 * Checks the processor's fixed identity as built by the plugin factory, its single program, its
 * bus declaration, which main-bus layouts it accepts, and each of its five parameters' ID, name,
 * position, default, snapping, clamping and text. Each test builds its own processor, so no state
 * carries from one test to the next. makeLayout assembles a layout in the order the processor
 * declares its buses, with the main input ahead of the side-chain.
 */
#include <gtest/gtest.h>

#include "processor/KalvorenAudioProcessor.h"

#include <memory>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

// Input index 0 is the main input and index 1 the side-chain, the order
// DeclaresItsThreeBusesInOrder checks; adding them the other way round would present the
// side-chain as the main bus.
Layout makeLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output, const juce::AudioChannelSet& sideChain)
{
    Layout layout;
    layout.inputBuses.add (input);
    layout.inputBuses.add (sideChain);
    layout.outputBuses.add (output);
    return layout;
}
} // namespace

TEST (Processor, FactoryCreatesTheProcessorWithItsIdentity)
{
    // createPluginFilter returns a raw pointer; the unique_ptr takes ownership, so the processor
    // is deleted when the test ends.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (dynamic_cast<KalvorenAudioProcessor*> (processor.get()), nullptr);

    EXPECT_EQ (processor->getName(), "Kalvoren");
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_TRUE (processor->supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor->getLatencySamples(), 0);
    EXPECT_EQ (processor->getBypassParameter(), nullptr);
}

TEST (Processor, HasOneUnnamedUnchangeableProgram)
{
    KalvorenAudioProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Renaming a program and selecting one out of range are both expected to be ignored: the name
    // stays empty and the current program stays 0.
    processor.changeProgramName (0, "Mine");
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST (Processor, DeclaresItsThreeBusesInOrder)
{
    KalvorenAudioProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 2);
    ASSERT_EQ (processor.getBusCount (false), 1);

    const struct
    {
        bool isInput;
        int index;
        const char* name;
    } buses[] = { { true, 0, "Input" }, { false, 0, "Output" }, { true, 1, "Sidechain" } };

    for (const auto& b : buses)
    {
        const auto* bus = processor.getBus (b.isInput, b.index);
        EXPECT_EQ (bus->getName(), b.name);
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
        EXPECT_TRUE (bus->isEnabledByDefault());
    }

    // The bus set is fixed, so a host can neither add nor remove input buses.
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (true));
}

TEST (Processor, AcceptsOnlyMatchingMonoOrStereoMainBuses)
{
    KalvorenAudioProcessor processor;
    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();
    const auto disabled = juce::AudioChannelSet::disabled(), quad = juce::AudioChannelSet::quadraphonic();

    const struct
    {
        juce::AudioChannelSet input, output;
        bool accepted;
    } mains[] = {
        { mono, mono, true },          { stereo, stereo, true },
        { mono, stereo, false },       { stereo, mono, false },
        { quad, quad, false },         { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false },
        { disabled, disabled, false },
    };

    // Each main layout is tried with every side-chain layout, disabled and quad included, so the
    // expected result depends only on the main buses; the streamed text names the combination that
    // failed.
    for (const auto& m : mains)
        for (const auto& sideChain : { stereo, mono, disabled, quad })
            EXPECT_EQ (processor.checkBusesLayoutSupported (makeLayout (m.input, m.output, sideChain)), m.accepted)
                << m.input.getDescription() << " -> " << m.output.getDescription() << ", side-chain " << sideChain.getDescription();
}

TEST (Processor, ParametersHaveTheirIdsNamesOrderAndDefaults)
{
    KalvorenAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Asserting the count first stops the test before the loop indexes past the end of the
    // parameter list.
    ASSERT_EQ (parameters.size(), 5);

    const struct
    {
        const char* id;
        const char* name;
        float defaultValue;
    } table[] = {
        { "dbEnable", "Enable", 1.0f }, { "dbMain", "Level", 0.5f },          { "dbSense", "Sense", 0.0f },
        { "dbAmount", "Amount", 1.0f }, { "dbSideChain", "SideChain", 0.0f },
    };

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (table[i].id);
        // Parameters are reached by index, so this also fixes their order; a failed cast stops
        // this iteration before the pointer is used.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), table[i].id);
        EXPECT_EQ (parameter->getName (64), table[i].name);
        EXPECT_EQ (parameter->getValue(), table[i].defaultValue);
        EXPECT_EQ (parameter->getDefaultValue(), table[i].defaultValue);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getVersionHint(), 0);
    }

    // Only the first parameter, Enable, is a boolean; the other four are checked as floats in the
    // next test.
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameters[0]), nullptr);
    // Both meters are expected to start at zero before any audio has been processed.
    EXPECT_EQ (processor.meterLeft.load(), 0);
    EXPECT_EQ (processor.meterRight.load(), 0);
}

TEST (Processor, FloatParametersSnapToThousandthsButShowTwoDecimals)
{
    KalvorenAudioProcessor processor;

    for (auto* parameter : { &processor.getLevelParameter(),
                             &processor.getSenseParameter(),
                             &processor.getAmountParameter(),
                             &processor.getSideChainParameter() })
    {
        SCOPED_TRACE (parameter->getParameterID());
        EXPECT_EQ (parameter->range.interval, 0.001f);
        EXPECT_EQ (parameter->range.skew, 1.0f);

        // The value passed is normalised: 0.12345 snaps to the 0.001 grid as 0.123, while the text
        // shows two decimals, "0.12".
        parameter->setValueNotifyingHost (0.12345f);
        EXPECT_FLOAT_EQ (parameter->get(), 0.123f);
        EXPECT_EQ (parameter->getCurrentValueAsText(), "0.12");

        // Values outside 0..1 are clamped: 1.7 reads back as 1.0 and -0.2 as 0.0.
        parameter->setValueNotifyingHost (1.7f);
        EXPECT_EQ (parameter->get(), 1.0f);
        parameter->setValueNotifyingHost (-0.2f);
        EXPECT_EQ (parameter->get(), 0.0f);
    }

    auto& enable = processor.getEnableParameter();
    // The boolean shows On or Off instead of a number; its default of 1 reads On.
    EXPECT_EQ (enable.getCurrentValueAsText(), "On");
    enable.setValueNotifyingHost (0.0f);
    EXPECT_EQ (enable.getCurrentValueAsText(), "Off");
}

#pragma once

#include "processor/KalvorenAudioProcessor.h"

/**
    The five parameter values in the host's order, set and read as a host does. A member
    left out keeps the published default, written out here rather than read from the
    plug-in, so that a changed default shows up in the tests.
*/
struct ParameterValues
{
    // The switch as a host sees it: its normalised value.
    float enable = 1.0f;
    float level = 0.5f;
    float sense = 0.0f;
    float amount = 1.0f;
    float sideChain = 0.0f;

    void applyTo (KalvorenAudioProcessor& processor) const
    {
        processor.getEnableParameter().setValueNotifyingHost (enable);
        processor.getLevelParameter().setValueNotifyingHost (level);
        processor.getSenseParameter().setValueNotifyingHost (sense);
        processor.getAmountParameter().setValueNotifyingHost (amount);
        processor.getSideChainParameter().setValueNotifyingHost (sideChain);
    }

    static ParameterValues of (KalvorenAudioProcessor& processor)
    {
        return { static_cast<juce::AudioProcessorParameter&> (processor.getEnableParameter()).getValue(),
                 processor.getLevelParameter().get(),
                 processor.getSenseParameter().get(),
                 processor.getAmountParameter().get(),
                 processor.getSideChainParameter().get() };
    }
};

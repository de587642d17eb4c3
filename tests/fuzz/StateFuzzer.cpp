// Feeds arbitrary bytes to the saved-state loader: it must never crash, and never leave a
// parameter outside 0..1 or not finite. Whatever state results must save to a block that
// loads into a fresh instance as the same values and saves again byte for byte.
#include "processor/KalvorenAudioProcessor.h"

#include <cmath>
#include <cstdlib>

// libFuzzer's entry point, called for every input it tries.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static KalvorenAudioProcessor processor;

    processor.setStateInformation (data, (int) size);

    for (auto* parameter : processor.getParameters())
    {
        const float value = parameter->getValue();

        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            std::abort();
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    KalvorenAudioProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());

    for (int i = 0; i < processor.getParameters().size(); ++i)
        if (reloaded.getParameters()[i]->getValue() != processor.getParameters()[i]->getValue())
            std::abort();

    juce::MemoryBlock savedAgain;
    reloaded.getStateInformation (savedAgain);

    if (savedAgain != saved)
        std::abort();

    return 0;
}

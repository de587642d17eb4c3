// Feeds arbitrary bytes to the saved-state loader: it must never crash, and never leave a
// parameter outside 0..1 or not finite. A state that was accepted must also save again.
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

    if (saved.getSize() < 9)
        std::abort();

    return 0;
}

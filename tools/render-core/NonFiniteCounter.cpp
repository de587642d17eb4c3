/*
 * Counts non-finite samples per block, testing each channel with a cheap sum and scanning sample
 * by sample only in a channel whose sum is not zero.
 */
#include "NonFiniteCounter.h"

#include <cmath>

void NonFiniteCounter::add (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    for (int channel = 0; channel < channels; ++channel)
    {
        const float* samples = buffer.getReadPointer (channel);
        float sum = 0.0f;

        // One sum finds whether the block holds any: NaN and infinity both survive addition.
        for (int i = 0; i < numSamples; ++i)
            sum += samples[i] * 0.0f;

        if (sum == 0.0f)
            continue;

        for (int i = 0; i < numSamples; ++i)
        {
            if (std::isfinite (samples[i]))
                continue;

            // The minimum covers later channels of the same block: a NaN at frame 40 in channel 0
            // and one at frame 10 in channel 1 give 10.
            firstFrame = count == 0 ? framesSeen + i : std::min (firstFrame, framesSeen + i);
            ++count;
        }
    }

    framesSeen += numSamples;
}

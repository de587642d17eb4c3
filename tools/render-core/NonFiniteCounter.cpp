#include "NonFiniteCounter.h"

#include "engine/BlockKernel.h"

#include <cmath>

bool NonFiniteCounter::isUsable (float sample) noexcept
{
    // NaN fails every comparison, so it fails this one too.
    return std::abs ((double) sample) <= BlockKernel::largestSample;
}

bool NonFiniteCounter::holdsUnusable (const float* samples, int numSamples) noexcept
{
    // A quick look first, as almost every block holds none: NaN and infinity both survive
    // the sum, and the range shows the absurdly loud.
    float sum = 0.0f;

    for (int i = 0; i < numSamples; ++i)
        sum += samples[i] * 0.0f;

    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, numSamples);
    return sum != 0.0f || ! isUsable (range.getStart()) || ! isUsable (range.getEnd());
}

void NonFiniteCounter::silenceUnusable (juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    for (int channel = 0; channel < channels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        if (holdsUnusable (samples, numSamples))
            for (int i = 0; i < numSamples; ++i)
                if (! isUsable (samples[i]))
                    samples[i] = 0.0f;
    }
}

void NonFiniteCounter::add (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    for (int channel = 0; channel < channels; ++channel)
    {
        const float* samples = buffer.getReadPointer (channel);

        if (! holdsUnusable (samples, numSamples))
            continue;

        for (int i = 0; i < numSamples; ++i)
        {
            if (isUsable (samples[i]))
                continue;

            firstFrame = count == 0 ? framesSeen + i : std::min (firstFrame, framesSeen + i);
            ++count;
        }
    }

    framesSeen += numSamples;
}

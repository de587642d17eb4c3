/*
 * Rounds float samples to the steps of a 16- or 24-bit file and hands them to a JUCE writer as
 * 32-bit integers, so the file holds exactly the rounded values; write() expects a buffer
 * quantise() has already clamped, and 32-bit float output passes through both unchanged.
 */
#include "SampleQuantiser.h"

SampleQuantiser::SampleQuantiser (int bitDepth)
{
    if (bitDepth < 32)
    {
        // At 16 bits, steps is 32768 and shift is 16, so one step lands in the top 16 bits of the
        // writer's 32-bit integers.
        steps = (float) (1 << (bitDepth - 1));
        shift = 32 - bitDepth;
    }
}

void SampleQuantiser::quantise (juce::AudioBuffer<float>& buffer, int channels, int numSamples) const noexcept
{
    if (! isFixedPoint())
        return;

    const float lowest = -steps, highest = steps - 1.0f;

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            // NaN has no step; it becomes silence rather than whatever the conversion makes of it.
            const float value = samples[i] == samples[i] ? samples[i] * steps : 0.0f;
            // At 16 bits, +1.0 clips to 32767 steps and is stored back as 32767/32768, while -1.0
            // stays at -32768 steps.
            samples[i] = (float) juce::roundToInt (juce::jlimit (lowest, highest, value)) / steps;
        }
    }
}

bool SampleQuantiser::write (juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& quantised, int channels, int numSamples)
{
    if (! isFixedPoint())
        return writer.writeFromFloatArrays (quantised.getArrayOfReadPointers(), channels, numSamples);

    integers.resize ((size_t) channels);
    // One slot beyond the channels stays null to end the array for the writer.
    std::vector<const int*> pointers ((size_t) channels + 1, nullptr);

    for (int channel = 0; channel < channels; ++channel)
    {
        auto& destination = integers[(size_t) channel];
        destination.resize ((size_t) numSamples);
        const auto* source = quantised.getReadPointer (channel);

        // The writer takes the top bits of 32-bit integers.
        for (int i = 0; i < numSamples; ++i)
            destination[(size_t) i] = juce::roundToInt (source[i] * steps) * (1 << shift);

        pointers[(size_t) channel] = destination.data();
    }

    return writer.write (pointers.data(), numSamples);
}

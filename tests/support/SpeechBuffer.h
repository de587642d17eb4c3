#pragma once

#include "TestSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/** Speech-like material in a buffer: every channel its own signal, from the seeds
    firstSeed, firstSeed + 1 and so on, with passages spanning about 30 dB. */
template <typename Sample = float>
juce::AudioBuffer<Sample> speechBuffer (int channels, double sampleRate, double seconds, std::uint32_t firstSeed = 11)
{
    const auto length = (int) (sampleRate * seconds);
    juce::AudioBuffer<Sample> buffer (channels, length);

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto signal = TestSignals::speechLike (sampleRate, seconds, firstSeed + (std::uint32_t) channel);

        for (int i = 0; i < length; ++i)
            buffer.setSample (channel, i, (Sample) signal[(size_t) i]);
    }

    return buffer;
}

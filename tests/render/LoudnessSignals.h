#pragma once

#include "support/TestSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Material with known loudness figures, for the meter and the loudness target. */
namespace LoudnessSignals
{
/** A sine of the given peak level in every channel, optionally starting at a phase. */
inline juce::AudioBuffer<float>
    sine (int channels, double sampleRate, double seconds, double frequency, double peakDbfs, double phase = 0.0)
{
    const auto length = (int) (sampleRate * seconds);
    const double amplitude = juce::Decibels::decibelsToGain (peakDbfs, -400.0);
    juce::AudioBuffer<float> buffer (channels, length);

    for (int i = 0; i < length; ++i)
        for (int channel = 0; channel < channels; ++channel)
            buffer.setSample (channel,
                              i,
                              (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate + phase)));

    return buffer;
}

/** Pink (-3 dB per octave) noise, each channel its own, scaled to an RMS level: white
    noise through Paul Kellet's three-pole pinking filter. */
inline juce::AudioBuffer<float> pinkNoise (int channels, double sampleRate, double seconds, double rmsDbfs, std::uint32_t seed)
{
    const auto length = (int) (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (channels, length);

    for (int channel = 0; channel < channels; ++channel)
    {
        TestSignals::Random random (seed + (std::uint32_t) channel);
        double b0 = 0.0, b1 = 0.0, b2 = 0.0, sumOfSquares = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const double white = random.next();
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            const double pink = b0 + b1 + b2 + white * 0.1848;
            buffer.setSample (channel, i, (float) pink);
            sumOfSquares += pink * pink;
        }

        const double rms = std::sqrt (sumOfSquares / length);
        buffer.applyGain (channel, 0, length, (float) (juce::Decibels::decibelsToGain (rmsDbfs) / rms));
    }

    return buffer;
}

/** Two halves of a stereo 1 kHz sine at different levels: the loudness range's own test. */
inline juce::AudioBuffer<float> twoLevels (double sampleRate, double secondsEach, double firstDbfs, double secondDbfs)
{
    const auto first = sine (2, sampleRate, secondsEach, 1000.0, firstDbfs);
    const auto second = sine (2, sampleRate, secondsEach, 1000.0, secondDbfs);
    juce::AudioBuffer<float> buffer (2, first.getNumSamples() + second.getNumSamples());

    for (int channel = 0; channel < 2; ++channel)
    {
        buffer.copyFrom (channel, 0, first, channel, 0, first.getNumSamples());
        buffer.copyFrom (channel, first.getNumSamples(), second, channel, 0, second.getNumSamples());
    }

    return buffer;
}
} // namespace LoudnessSignals

#include "GainDips.h"
#include "OvershootLocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// What corrects an encoder's overshoot where it happens: the locator that finds the spots of
// a decoded output over the ceiling, and the dips that lower them in the next encode.
namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;

/** Two seconds of a 1 kHz tone at -6 dBFS, with stretches written over it. */
juce::AudioBuffer<float> toneAtMinus6 (int channels)
{
    juce::AudioBuffer<float> audio (channels, (int) (2.0 * rate));

    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (channel, i, 0.5f * (float) std::sin (2.0 * pi * 1000.0 * i / rate));

    return audio;
}

/** A burst of a tone at a quarter of the rate, its samples at 45 degrees: they read 3 dB
    under its true peak. Eased in and out, so that its edges ring no higher than it. */
void writeQuarterRateTone (juce::AudioBuffer<float>& audio, int channel, int start, int length, float peakDb)
{
    const float amplitude = juce::Decibels::decibelsToGain (peakDb);

    for (int i = 0; i < length; ++i)
    {
        const auto envelope = 0.5 - 0.5 * std::cos (2.0 * pi * i / (length - 1));
        audio.setSample (channel, start + i, amplitude * (float) (envelope * std::sin (pi / 2.0 * i + pi / 4.0)));
    }
}

std::vector<OvershootLocator::Overshoot> locate (const juce::AudioBuffer<float>& audio, double ceilingDbtp, int blockSize)
{
    OvershootLocator locator (audio.getNumChannels(), rate, ceilingDbtp);
    std::vector<const float*> channels ((size_t) audio.getNumChannels());

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            channels[(size_t) channel] = audio.getReadPointer (channel, start);

        locator.add (channels.data(), std::min (blockSize, audio.getNumSamples() - start));
    }

    locator.finish();
    return locator.getOvershoots();
}
} // namespace

// A spot over the ceiling on its samples and one over it only between its samples are both
// found, in their own windows, by how much they cross; the tone under the ceiling is not,
// whatever blocks the signal comes in.
TEST (OvershootLocator, FindsEachSpotOverTheCeilingAndNothingElse)
{
    auto audio = toneAtMinus6 (2);
    const int window = (int) std::lround (OvershootLocator::windowSeconds * rate);
    const int sampleSpot = 14 * window + 100, betweenSpot = 31 * window + 200;
    writeQuarterRateTone (audio, 1, sampleSpot, 480, -0.5f + 3.01f); // its samples reach -0.5 dBFS
    writeQuarterRateTone (audio, 0, betweenSpot, 480, -0.4f); // its samples reach -3.4 dBFS

    for (const int blockSize : { 1, 7, 1000, 4096, audio.getNumSamples() })
    {
        const auto spots = locate (audio, -1.0, blockSize);
        ASSERT_EQ (spots.size(), 2u) << "blocks of " << blockSize;
        EXPECT_EQ (spots[0].start, 14 * window);
        EXPECT_EQ (spots[0].length, window);
        EXPECT_NEAR (spots[0].overDb, 3.5, 0.1);
        EXPECT_EQ (spots[1].start, 31 * window);
        EXPECT_NEAR (spots[1].overDb, 0.6, 0.1);
    }

    EXPECT_TRUE (locate (audio, 3.0, 4096).empty());
    EXPECT_TRUE (locate (toneAtMinus6 (1), -5.9, 4096).empty());
}

// A dip lowers its stretch and the hold either side by its depth exactly, eases in and out
// without a step, leaves the rest alone, and gives the same whatever blocks it is applied in.
TEST (GainDips, LowerTheirStretchSmoothlyAndNothingElse)
{
    GainDips dips (rate);
    const juce::int64 start = 24000;
    const int length = 2400;
    dips.deepen (start, length, 1.5);

    juce::AudioBuffer<float> whole (2, 48000), inBlocks (2, 48000);
    for (auto* buffer : { &whole, &inBlocks })
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer->getWritePointer (channel), 1.0f, buffer->getNumSamples());

    dips.apply (whole, 2, 0, whole.getNumSamples());

    for (int from = 0; from < inBlocks.getNumSamples(); from += 1234)
    {
        const int blockLength = std::min (1234, inBlocks.getNumSamples() - from);
        juce::AudioBuffer<float> block (inBlocks.getArrayOfWritePointers(), 2, from, blockLength);
        dips.apply (block, 2, from, blockLength);
    }

    const int hold = (int) std::lround (GainDips::holdSeconds * rate), ramp = (int) std::lround (GainDips::rampSeconds * rate);
    const float depth = juce::Decibels::decibelsToGain (-1.5f);

    for (int i = 0; i < whole.getNumSamples(); ++i)
    {
        ASSERT_EQ (whole.getSample (0, i), inBlocks.getSample (0, i)) << i;
        ASSERT_EQ (whole.getSample (0, i), whole.getSample (1, i)) << i;

        if (i >= start - hold && i < start + length + hold)
            ASSERT_NEAR (whole.getSample (0, i), depth, 1.0e-6f) << i;
        else if (i < start - hold - ramp || i >= start + length + hold + ramp)
            ASSERT_EQ (whole.getSample (0, i), 1.0f) << i;

        if (i > 0)
            ASSERT_LT (std::abs (whole.getSample (0, i) - whole.getSample (0, i - 1)), (1.0f - depth) / (float) ramp * 2.0f) << i;
    }
}

// A spot that comes back under a dip goes down twice as far; one elsewhere gets its own dip.
TEST (GainDips, ASpotThatComesBackGoesDownTwiceAsFar)
{
    GainDips dips (rate);
    dips.deepen (24000, 2400, 1.0);
    dips.deepen (25200, 2400, 0.5);
    dips.deepen (40000, 2400, 0.25);

    juce::AudioBuffer<float> audio (1, 48000);
    juce::FloatVectorOperations::fill (audio.getWritePointer (0), 1.0f, audio.getNumSamples());
    dips.apply (audio, 1, 0, audio.getNumSamples());

    EXPECT_NEAR (juce::Decibels::gainToDecibels (audio.getSample (0, 25000)), -2.0, 1.0e-4);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (audio.getSample (0, 27000)), -2.0, 1.0e-4);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (audio.getSample (0, 41000)), -0.25, 1.0e-4);
    EXPECT_EQ (audio.getSample (0, 35000), 1.0f);
}

/*
 * Drives LevelStatistics with synthetic one-channel tones and checks its summary: the quiet and
 * loud levels, their spread, the gain from input to output, the peaks, the samples over full scale
 * and the per-hop points. Each test keeps the same order of calls: add every piece of input with
 * its output, then finish, then summarise or getPoints. The static percentile is checked
 * separately on small hand-made lists.
 */
#include "LevelStatistics.h"

#include <gtest/gtest.h>

namespace
{
/** A 1 kHz sine whose RMS level steps through the given dBFS values, one per second. */
juce::AudioBuffer<float> steps (std::initializer_list<double> levelsDb, double sampleRate)
{
    // One second per level, with the rate truncated to whole samples.
    const int perStep = (int) sampleRate;
    juce::AudioBuffer<float> buffer (1, perStep * (int) levelsDb.size());
    int i = 0;

    // i keeps counting across steps, so the sine keeps its phase at each change of level. The √2
    // makes the RMS equal the requested level, which puts the peaks 3.01 dB above it.
    for (auto db : levelsDb)
        for (int n = 0; n < perStep; ++n, ++i)
            buffer.setSample (0,
                              i,
                              (float) (std::sqrt (2.0) * juce::Decibels::decibelsToGain (db)
                                       * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / sampleRate)));

    return buffer;
}
} // namespace

TEST (LevelStatistics, SpreadGainAndPeaksOfKnownLevels)
{
    const double sampleRate = 48000.0;
    auto input = steps ({ -10, -30, -10, -30, -10, -30, -10, -30, -10, -30 }, sampleRate);
    auto output = input;
    output.applyGain (juce::Decibels::decibelsToGain (-4.0f)); // a constant cut of 4 dB

    LevelStatistics statistics (sampleRate);

    // Fed in uneven pieces, as the block loop does at the end of a file.
    for (int start = 0; start < input.getNumSamples(); start += 777)
    {
        // The 480000 samples come in 617 full pieces of 777, then one piece of 591.
        const int length = juce::jmin (777, input.getNumSamples() - start);
        // These buffers refer to slices of the larger ones without copying them.
        juce::AudioBuffer<float> in (input.getArrayOfWritePointers(), 1, start, length);
        juce::AudioBuffer<float> out (output.getArrayOfWritePointers(), 1, start, length);
        statistics.add (in, out, 1, length);
    }

    statistics.finish();
    const auto summary = statistics.summarise();

    ASSERT_TRUE (summary.hasSignal);
    EXPECT_NEAR (summary.inputLowDb, -30.0, 0.1);
    EXPECT_NEAR (summary.inputHighDb, -10.0, 0.1);
    EXPECT_NEAR (summary.inputSpreadDb(), 20.0, 0.2);
    EXPECT_NEAR (summary.outputSpreadDb(), 20.0, 0.2);
    EXPECT_NEAR (summary.gainMinDb, -4.0, 0.01);
    EXPECT_NEAR (summary.gainMaxDb, -4.0, 0.01);
    EXPECT_NEAR (summary.inputPeakDb, -10.0 + 3.01, 0.05);
    EXPECT_NEAR (summary.outputPeakDb, -14.0 + 3.01, 0.05);
    EXPECT_EQ (summary.samplesOverFullScale, 0);
    // Ten seconds at one point per 0.1 s hop.
    EXPECT_EQ (statistics.getPoints().size(), 100u);
}

TEST (LevelStatistics, SilenceCountsForNeitherSpreadNorGain)
{
    const double sampleRate = 8000.0;
    auto input = steps ({ -20, -120, -120, -20 }, sampleRate);
    juce::AudioBuffer<float> output (1, input.getNumSamples());
    output.clear();
    // This is the only non-zero sample, so the count over full scale must be exactly one.
    output.setSample (0, 10, 1.5f); // one sample over full scale

    LevelStatistics statistics (sampleRate);
    statistics.add (input, output, 1, input.getNumSamples());
    statistics.finish();
    const auto summary = statistics.summarise();

    // Only windows touching the -20 dB seconds count, so the silence does not widen the spread.
    EXPECT_LT (summary.inputSpreadDb(), 7.0);
    EXPECT_NEAR (summary.inputHighDb, -20.0, 0.1);
    EXPECT_EQ (summary.samplesOverFullScale, 1);

    int gated = 0;

    for (const auto& point : statistics.getPoints())
        gated += std::isnan (point.gainDb) ? 1 : 0;

    // Four seconds give 40 points. At least 12 of them, around the silent middle, must carry a NaN
    // gain, meaning no gain was taken there.
    EXPECT_GE (gated, 12);
}

TEST (LevelStatistics, PercentileInterpolatesBetweenRanks)
{
    // The expectations fit a rank of p/100 × (n − 1) into the sorted list, interpolated linearly.
    // 50 % of five values is rank 2, the value 3. 95 % of {0, 10} is rank 0.95, giving 9.5. A
    // single value answers every percentile, and an empty list gives 0.
    EXPECT_DOUBLE_EQ (LevelStatistics::percentile ({ 4.0, 1.0, 3.0, 2.0, 5.0 }, 50.0), 3.0);
    EXPECT_DOUBLE_EQ (LevelStatistics::percentile ({ 0.0, 10.0 }, 95.0), 9.5);
    EXPECT_DOUBLE_EQ (LevelStatistics::percentile ({ 7.0 }, 10.0), 7.0);
    EXPECT_DOUBLE_EQ (LevelStatistics::percentile ({}, 10.0), 0.0);
}

#include "Ebur128Reference.h"
#include "LoudnessSignals.h"
#include "TruePeakLimiter.h"
#include "TruePeakMeter.h"
#include "support/SpeechBuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{
double libebur128TruePeak (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    return Ebur128Reference::measure (audio, sampleRate).truePeakDbtp;
}

template <typename Process>
void inBlocks (juce::AudioBuffer<float>& audio, int blockSize, Process&& process)
{
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int length = std::min (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
        process (block, length);
    }
}

double truePeakOf (juce::AudioBuffer<float> audio, double sampleRate, int blockSize)
{
    TruePeakMeter meter (audio.getNumChannels(), sampleRate);
    inBlocks (audio, blockSize, [&] (juce::AudioBuffer<float>& block, int length) { meter.add (block, length); });
    meter.finish();
    return juce::Decibels::gainToDecibels ((double) meter.getPeak(), -400.0);
}

/** The limiter's output lined up with its input: the latency dropped at the start and fed as silence at the end. */
juce::AudioBuffer<float> limit (const juce::AudioBuffer<float>& audio,
                                double sampleRate,
                                double ceilingDbtp,
                                int blockSize,
                                TruePeakLimiter::Work* work = nullptr)
{
    TruePeakLimiter limiter (audio.getNumChannels(), sampleRate, ceilingDbtp);
    const int latency = limiter.getLatency();
    juce::AudioBuffer<float> padded (audio.getNumChannels(), audio.getNumSamples() + latency);
    padded.clear();

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        padded.copyFrom (channel, 0, audio, channel, 0, audio.getNumSamples());

    inBlocks (padded, blockSize, [&] (juce::AudioBuffer<float>& block, int length) { limiter.process (block, length); });

    if (work != nullptr)
        *work = limiter.getWork();

    juce::AudioBuffer<float> aligned (audio.getNumChannels(), audio.getNumSamples());

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        aligned.copyFrom (channel, 0, padded, channel, latency, audio.getNumSamples());

    return aligned;
}

/** Impulses of alternating sign every 0.25 s, each a single sample at full scale. */
juce::AudioBuffer<float> clicks (int channels, double sampleRate, double seconds)
{
    juce::AudioBuffer<float> buffer (channels, (int) (sampleRate * seconds));
    buffer.clear();

    for (int i = 0, n = 0; i < buffer.getNumSamples(); i += (int) (sampleRate / 4.0), ++n)
        for (int channel = 0; channel < channels; ++channel)
            buffer.setSample (channel, i, n % 2 == 0 ? 1.0f : -1.0f);

    return buffer;
}

/** Quiet noise with one loud peak in the middle. */
juce::AudioBuffer<float> oneLoudPeak (int channels, double sampleRate, double seconds)
{
    auto buffer = LoudnessSignals::pinkNoise (channels, sampleRate, seconds, -50.0, 5);
    buffer.setSample (0, buffer.getNumSamples() / 2, 0.9f);
    return buffer;
}

juce::AudioBuffer<float> scaled (juce::AudioBuffer<float> audio, double gainDb)
{
    audio.applyGain ((float) juce::Decibels::decibelsToGain (gainDb));
    return audio;
}

struct PeakCase
{
    friend void PrintTo (const PeakCase& testCase, std::ostream* stream) { *stream << testCase.name; }

    const char* name;
    double sampleRate;
    std::function<juce::AudioBuffer<float> (double sampleRate)> make;
};

const PeakCase peakCases[] = {
    { "SpeechStereo48k", 48000.0, [] (double rate) { return scaled (speechBuffer (2, rate, 6.0, 3), 12.0); } },
    { "SpeechMono44k", 44100.0, [] (double rate) { return scaled (speechBuffer (1, rate, 6.0, 4), 12.0); } },
    { "SpeechStereo96k", 96000.0, [] (double rate) { return scaled (speechBuffer (2, rate, 4.0, 5), 12.0); } },
    { "FullScaleSine", 48000.0, [] (double rate) { return LoudnessSignals::sine (2, rate, 2.0, 997.0, 0.0); } },
    { "InterSampleSine",
      48000.0,
      [] (double rate) { return LoudnessSignals::sine (1, rate, 2.0, 12000.0, 0.0, juce::MathConstants<double>::pi / 4.0); } },
    { "NearNyquistSine44k", 44100.0, [] (double rate) { return LoudnessSignals::sine (2, rate, 2.0, 19000.0, -0.5, 0.3); } },
    { "Clicks", 48000.0, [] (double rate) { return clicks (2, rate, 2.0); } },
    { "OneLoudPeak", 44100.0, [] (double rate) { return oneLoudPeak (1, rate, 3.0); } },
};

class TruePeakCases : public ::testing::TestWithParam<PeakCase>
{
};
} // namespace

// The meter's own oversampling reads what libebur128 reads, in any block size.
TEST_P (TruePeakCases, MeterAgreesWithLibebur128)
{
    const auto& testCase = GetParam();
    const auto audio = testCase.make (testCase.sampleRate);
    const auto reference = libebur128TruePeak (audio, testCase.sampleRate);

    for (int blockSize : { 512, 37, audio.getNumSamples() })
        EXPECT_NEAR (truePeakOf (audio, testCase.sampleRate, blockSize), reference, 0.05) << "block size " << blockSize;
}

// Pushed well over the ceiling, the limited signal stays at or below it as libebur128 reads
// it, and the gain came down by about what the loudest peak stood over the ceiling.
TEST_P (TruePeakCases, LimiterHoldsTheCeiling)
{
    const auto& testCase = GetParam();
    const auto audio = scaled (testCase.make (testCase.sampleRate), 6.0);
    const double ceiling = -1.0;
    const auto overshoot = libebur128TruePeak (audio, testCase.sampleRate) - ceiling;
    ASSERT_GT (overshoot, 3.0);

    TruePeakLimiter::Work work;
    const auto limited = limit (audio, testCase.sampleRate, ceiling, 512, &work);

    EXPECT_LE (libebur128TruePeak (limited, testCase.sampleRate), ceiling + 0.05);
    EXPECT_NEAR (work.largestReductionDb, overshoot, 0.5);
    EXPECT_EQ (work.samples, audio.getNumSamples());
    EXPECT_GT (work.samplesReducedOver1Db, 0);
}

INSTANTIATE_TEST_SUITE_P (Signals,
                          TruePeakCases,
                          ::testing::ValuesIn (peakCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// Below the ceiling the limiter is transparent: after its latency every sample comes out
// exactly as it went in, whatever the block size.
TEST (TruePeakLimiter, LeavesMaterialBelowTheCeilingUntouchedAndAligned)
{
    const auto audio = scaled (speechBuffer (2, 48000.0, 3.0, 9), -6.0);
    ASSERT_LT (libebur128TruePeak (audio, 48000.0), -1.5);

    for (int blockSize : { 1, 100, 4096 })
    {
        TruePeakLimiter::Work work;
        const auto limited = limit (audio, 48000.0, -1.0, blockSize, &work);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_EQ (limited.getSample (channel, i), audio.getSample (channel, i)) << "block size " << blockSize << ", sample " << i;

        EXPECT_EQ (work.largestReductionDb, 0.0);
        EXPECT_EQ (work.samplesReducedOver1Db, 0);
    }
}

// After a peak the gain recovers all the way: the material after it comes out exactly as it
// went in, not a hair quieter.
TEST (TruePeakLimiter, RecoversToExactlyUnityAfterAPeak)
{
    auto audio = LoudnessSignals::sine (2, 48000.0, 3.0, 440.0, -12.0);
    audio.setSample (0, 24000, 1.0f);
    const auto limited = limit (audio, 48000.0, -6.0, 512);

    ASSERT_LT (std::abs (limited.getSample (0, 24000)), 0.6f);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 2 * 48000; i < audio.getNumSamples(); ++i)
            ASSERT_EQ (limited.getSample (channel, i), audio.getSample (channel, i)) << "channel " << channel << ", sample " << i;
}

// Channels are linked: a peak in one channel lowers both alike, so the stereo image holds.
TEST (TruePeakLimiter, LinksTheChannels)
{
    auto audio = LoudnessSignals::sine (2, 48000.0, 1.0, 440.0, -12.0);
    audio.setSample (0, 24000, 1.0f);
    const auto limited = limit (audio, 48000.0, -6.0, 512);

    for (int i = 23000; i < 25000; ++i)
        if (std::abs (audio.getSample (1, i)) > 1.0e-3f)
            ASSERT_NEAR (limited.getSample (1, i) / audio.getSample (1, i), limited.getSample (0, i) / audio.getSample (0, i), 1.0e-3) << i;

    EXPECT_LT (std::abs (limited.getSample (1, 24000)), std::abs (audio.getSample (1, 24000)));
}

// The limiter rests between peaks and passes quiet stretches through in bulk: what comes out,
// and what it reports, must not depend on where the blocks cut the stretches.
TEST (TruePeakLimiter, RestingBetweenPeaksChangesNothingWhateverTheBlockSize)
{
    const auto audio = clicks (2, 48000.0, 2.05);
    std::optional<juce::AudioBuffer<float>> firstOutput;
    std::vector<float> firstHistory;

    for (int blockSize : { 1, 37, 512, 65536 })
    {
        TruePeakLimiter limiter (2, 48000.0, -1.0);
        juce::AudioBuffer<float> padded (2, audio.getNumSamples() + limiter.getLatency());
        padded.clear();

        for (int channel = 0; channel < 2; ++channel)
            padded.copyFrom (channel, 0, audio, channel, 0, audio.getNumSamples());

        inBlocks (padded, blockSize, [&] (juce::AudioBuffer<float>& block, int length) { limiter.process (block, length); });

        EXPECT_EQ (limiter.getWork().samples, audio.getNumSamples()) << "block size " << blockSize;
        EXPECT_GT (limiter.getWork().largestReductionDb, 1.0) << "block size " << blockSize;
        ASSERT_EQ (limiter.getReductionHistory().size(), 20u) << "block size " << blockSize; // whole 100 ms hops

        if (! firstOutput.has_value())
        {
            firstOutput = padded;
            firstHistory = limiter.getReductionHistory();
            continue;
        }

        EXPECT_EQ (limiter.getReductionHistory(), firstHistory) << "block size " << blockSize;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < padded.getNumSamples(); ++i)
                ASSERT_EQ (padded.getSample (channel, i), firstOutput->getSample (channel, i))
                    << "block size " << blockSize << ", sample " << i;
    }
}

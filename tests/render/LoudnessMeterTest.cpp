/*
 * Checks LoudnessMeter three ways: against the figures EBU Tech 3341 and 3342 give for known
 * signals, against ffmpeg's ebur128 filter run on the same signal written as a WAV file, and
 * against libebur128 read directly at every hop for the short-term history. The measure helper
 * fixes the order every use needs: create, add block after block, finish, then getFigures. Further
 * tests cover independence from block size, silence, the configurations create refuses, and how
 * LoudnessTarget picks a gain, with the true-peak ceiling taking precedence over the loudness
 * target.
 */
#include "FfmpegLoudness.h"
#include "LoudnessSignals.h"
#include "LoudnessTarget.h"

#include <ebur128.h>

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// ffmpeg prints one decimal, so its rounding of up to 0.05 LU fits inside this tolerance.
constexpr double loudnessTolerance = 0.1; // LU
constexpr double peakTolerance = 0.2; // dB

struct MeterCase
{
    // Lets GoogleTest print a case by its name instead of its raw bytes.
    friend void PrintTo (const MeterCase& testCase, std::ostream* stream) { *stream << testCase.name; }

    const char* name;
    std::function<juce::AudioBuffer<float>()> make;
    double sampleRate;
    // The standard's reference values where it gives them (NaN where it does not).
    double integratedLufs, rangeLu, truePeakDbtp;
    // When false, only the true-peak comparison with ffmpeg is skipped; the reference value is
    // still checked.
    bool ffmpegReadsTruePeak = true;
};

// Marks a figure the standard does not give. The checks test for it with isnan, since NaN never
// compares equal.
constexpr double none = std::numeric_limits<double>::quiet_NaN();

LoudnessMeter::Figures measure (const juce::AudioBuffer<float>& audio, double sampleRate, int blockSize)
{
    auto meter = LoudnessMeter::create (audio.getNumChannels(), sampleRate);

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        // The last block is shorter whenever the block size does not divide the length.
        const int length = juce::jmin (blockSize, audio.getNumSamples() - start);
        // Each block is a fresh buffer of exactly length samples, so the meter sees buffers of
        // varying size.
        juce::AudioBuffer<float> block (audio.getNumChannels(), length);

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            block.copyFrom (channel, 0, audio, channel, start, length);

        meter->add (block, length);
    }

    meter->finish();
    return meter->getFigures();
}

class LoudnessMeterAgreement : public ::testing::TestWithParam<MeterCase>
{
};
} // namespace

// Each signal against the figures of EBU Tech 3341/3342 where they exist, and against ffmpeg's
// ebur128 filter, an implementation of its own, on the very same file.
TEST_P (LoudnessMeterAgreement, AgreesWithTheReferenceAndWithFfmpeg)
{
    const auto& testCase = GetParam();
    const auto audio = testCase.make();
    // 512 samples per block, so the meter works across many add calls.
    const auto figures = measure (audio, testCase.sampleRate, 512);

    if (! std::isnan (testCase.integratedLufs))
        EXPECT_NEAR (figures.integratedLufs, testCase.integratedLufs, loudnessTolerance);

    if (! std::isnan (testCase.rangeLu))
        EXPECT_NEAR (figures.rangeLu, testCase.rangeLu, loudnessTolerance);

    if (! std::isnan (testCase.truePeakDbtp))
        EXPECT_NEAR (figures.truePeakDbtp, testCase.truePeakDbtp, peakTolerance);

    // The reference checks above have already run, so a machine without ffmpeg loses only the
    // comparison with it.
    if (! FfmpegLoudness::isInstalled())
        GTEST_SKIP() << "ffmpeg is the independent meter; scripts/setup.sh installs it";

    // A fresh temporary name, used as a folder so the WAV file cannot collide with another run's
    // file.
    const auto folder = juce::File::createTempFile ("kalvoren-loudness");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto file = folder.getChildFile ("signal.wav");

    {
        // The enclosing braces destroy the writer before ffmpeg opens the file, so the data is
        // written out and the file closed first.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(),
                                                                              testCase.sampleRate,
                                                                              (unsigned int) audio.getNumChannels(),
                                                                              32,
                                                                              {},
                                                                              0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    const auto independent = FfmpegLoudness::measure (file);
    // The folder is deleted before the assertion, so a failed measurement still leaves nothing
    // behind.
    folder.deleteRecursively();
    ASSERT_TRUE (independent.has_value());

    EXPECT_NEAR (figures.integratedLufs, independent->integratedLufs, loudnessTolerance);
    EXPECT_NEAR (figures.rangeLu, independent->rangeLu, loudnessTolerance);

    if (testCase.ffmpegReadsTruePeak)
        EXPECT_NEAR (figures.truePeakDbtp, independent->truePeakDbtp, peakTolerance);
}

// Each case is named by its name field. The pink-noise cases carry no reference figures and are
// judged against ffmpeg alone, each channel set drawn from its own seed.
INSTANTIATE_TEST_SUITE_P (
    Signals,
    LoudnessMeterAgreement,
    ::testing::Values (
        // Tech 3341 case 1: a stereo 1 kHz sine at -23 dBFS reads -23.0 LUFS.
        MeterCase { "Sine1kHzAtMinus23",
                    [] { return LoudnessSignals::sine (2, 48000.0, 20.0, 1000.0, -23.0); },
                    48000.0,
                    -23.0,
                    0.0,
                    -23.0 },
        MeterCase { "Sine1kHzAtMinus23At44k",
                    [] { return LoudnessSignals::sine (2, 44100.0, 20.0, 1000.0, -23.0); },
                    44100.0,
                    -23.0,
                    0.0,
                    -23.0 },
        // Tech 3342 case 1: 20 s at -20 dBFS then 20 s at -30 dBFS have a range of 10 LU.
        MeterCase { "TwoLevelsTenApart",
                    [] { return LoudnessSignals::twoLevels (48000.0, 20.0, -20.0, -30.0); },
                    48000.0,
                    none,
                    10.0,
                    -20.0 },
        // A quarter of the sample rate at 45 degrees: samples peak at -9 dBFS, the wave at -6.
        // ffmpeg 5.1's own oversampling reads this one 0.6 dB high, so only the known value counts.
        MeterCase { "InterSamplePeak",
                    [] { return LoudnessSignals::sine (2, 48000.0, 10.0, 12000.0, -6.0, juce::MathConstants<double>::pi / 4.0); },
                    48000.0,
                    none,
                    none,
                    -6.0,
                    false },
        MeterCase { "PinkNoiseStereo", [] { return LoudnessSignals::pinkNoise (2, 48000.0, 20.0, -24.0, 7); }, 48000.0, none, none, none },
        MeterCase { "PinkNoiseMono", [] { return LoudnessSignals::pinkNoise (1, 48000.0, 20.0, -30.0, 8); }, 48000.0, none, none, none }),
    [] (const auto& info) { return std::string (info.param.name); });

// Readings are taken at every 100 ms boundary, whatever the block size.
TEST (LoudnessMeter, BlockSizeChangesNothing)
{
    // 7.05 s at 48 kHz is 338400 samples, so the last 100 ms hop is only half full.
    const auto audio = LoudnessSignals::pinkNoise (2, 48000.0, 7.05, -20.0, 3);
    const auto whole = measure (audio, 48000.0, audio.getNumSamples());
    // 37 does not divide the 4800 samples of a hop, so blocks end almost everywhere except on hop
    // boundaries. The figures must still match the single-block run to within a few units in the
    // last place.
    const auto odd = measure (audio, 48000.0, 37);

    EXPECT_DOUBLE_EQ (odd.integratedLufs, whole.integratedLufs);
    EXPECT_DOUBLE_EQ (odd.rangeLu, whole.rangeLu);
    EXPECT_DOUBLE_EQ (odd.truePeakDbtp, whole.truePeakDbtp);
    EXPECT_DOUBLE_EQ (odd.maxShortTermLufs, whole.maxShortTermLufs);

    auto meter = LoudnessMeter::create (2, 48000.0);
    meter->add (audio, audio.getNumSamples());
    meter->finish();
    // 338400 / 4800 = 70.5 hops, kept as 71 entries.
    EXPECT_EQ (meter->getShortTermHistory().size(), 71u); // 70 full hops and a partial one
}

// The short-term curve is built from libebur128's 100 ms readings; it must be what libebur128
// reads over the whole 3 s at every hop, through silence, and at a rate without whole 100 ms.
TEST (LoudnessMeter, ShortTermIsLibebur128sReadingAtEveryHop)
{
    // 11025 Hz has 1102.5 samples per 100 ms, so the hop is rounded to whole samples, and
    // libebur128 is fed that same rounded hop.
    for (const auto& [channels, sampleRate] : { std::pair (2, 48000.0), std::pair (1, 44100.0), std::pair (2, 11025.0) })
    {
        auto audio = LoudnessSignals::pinkNoise (channels, sampleRate, 8.05, -20.0, 5);
        // Silence from 2 s to 3.5 s in every channel, then a gain of 4 (about +12 dB) from 6 s to
        // the end. The 3 s window therefore passes through both silence and a jump in level.
        audio.clear ((int) (2.0 * sampleRate), (int) (3.5 * sampleRate));
        audio.applyGain ((int) (6.0 * sampleRate), audio.getNumSamples() - (int) (6.0 * sampleRate), 4.0f);

        auto meter = LoudnessMeter::create (channels, sampleRate);
        // EBUR128_MODE_S is the mode libebur128 needs for its short-term reading.
        auto* reference = ebur128_init ((unsigned int) channels, (unsigned long) sampleRate, EBUR128_MODE_S);
        const int hop = juce::roundToInt (sampleRate * LevelStatistics::hopSeconds);
        std::vector<float> interleaved;
        std::vector<double> expected;

        for (int start = 0; start < audio.getNumSamples(); start += hop)
        {
            const int length = juce::jmin (hop, audio.getNumSamples() - start);
            // libebur128 takes interleaved frames: every channel of one sample, then the next
            // sample.
            interleaved.resize ((size_t) (length * channels));

            for (int i = 0; i < length; ++i)
                for (int channel = 0; channel < channels; ++channel)
                    interleaved[(size_t) (i * channels + channel)] = audio.getSample (channel, start + i);

            ebur128_add_frames_float (reference, interleaved.data(), (size_t) length);
            double loudness = 0.0;
            ebur128_loudness_shortterm (reference, &loudness);
            expected.push_back (loudness);
        }

        ebur128_destroy (&reference);
        meter->add (audio, audio.getNumSamples());
        meter->finish();
        const auto& history = meter->getShortTermHistory();
        // One expected reading per hop, the partial last one included.
        ASSERT_EQ (history.size(), expected.size()) << sampleRate;

        for (size_t i = 0; i < expected.size(); ++i)
        {
            // A silent window reads minus infinity, and EXPECT_NEAR cannot compare infinities
            // because their difference is NaN.
            if (std::isinf (expected[i]))
                EXPECT_TRUE (std::isinf (history[i]) && history[i] < 0.0f) << sampleRate << " Hz, hop " << i;
            else
                EXPECT_NEAR (history[i], expected[i], 1.0e-4) << sampleRate << " Hz, hop " << i;
        }
    }
}

TEST (LoudnessMeter, SilenceHasNoLoudness)
{
    juce::AudioBuffer<float> silence (2, 48000 * 5);
    silence.clear();
    const auto figures = measure (silence, 48000.0, 512);

    // Five seconds of zeros leave nothing measurable, and both figures sit at minus infinity.
    EXPECT_FALSE (figures.isMeasurable());
    EXPECT_TRUE (std::isinf (figures.integratedLufs) && figures.integratedLufs < 0.0);
    EXPECT_TRUE (std::isinf (figures.truePeakDbtp) && figures.truePeakDbtp < 0.0);
}

TEST (LoudnessMeter, RefusesWhatLibebur128CannotMeasure)
{
    // Where create refuses, it returns nullptr rather than a meter: no channels or a rate of 8 Hz
    // is refused, while 8000 Hz mono is accepted.
    EXPECT_EQ (LoudnessMeter::create (0, 48000.0), nullptr);
    EXPECT_EQ (LoudnessMeter::create (2, 8.0), nullptr);
    EXPECT_NE (LoudnessMeter::create (1, 8000.0), nullptr);
}

TEST (LoudnessTarget, TheCeilingWinsOverTheLoudness)
{
    struct Case
    {
        double integratedLufs, truePeakDbtp, expectedGainDb;
        bool expectedHeld;
    };

    const LoudnessTarget target { -16.0, -1.0, {} };

    // The gain is the smaller of target − integrated and ceiling − true peak. Case 1: 4 against 7
    // gives 4. Case 2: 4 against 2 gives 2, held. Case 3: −6 against −1.5 gives −6. Case 4: the
    // two tie at 0, which counts as not held.
    for (const auto& c : { Case { -20.0, -8.0, 4.0, false }, // reaches the target
                           Case { -20.0, -3.0, 2.0, true }, // would peak at +1 dBTP: held at -1
                           Case { -10.0, 0.5, -6.0, false }, // cut; already over full scale, now under
                           Case { -16.0, -1.0, 0.0, false } }) // exactly there
    {
        // The figures are integrated, range, true peak and maximum short-term; the last is set 3
        // LU above the integrated loudness.
        const auto gain = target.gainFor ({ c.integratedLufs, 5.0, c.truePeakDbtp, c.integratedLufs + 3.0 });
        EXPECT_TRUE (gain.measurable);
        EXPECT_NEAR (gain.gainDb, c.expectedGainDb, 1.0e-9) << c.integratedLufs << " " << c.truePeakDbtp;
        EXPECT_EQ (gain.heldByCeiling, c.expectedHeld);
        EXPECT_NEAR (gain.reachedLufs, c.integratedLufs + c.expectedGainDb, 1.0e-9);
        // In every case the gained peak stays at or under the ceiling.
        EXPECT_LE (c.truePeakDbtp + gain.gainDb, target.truePeakDbtp + 1.0e-9);
    }
}

TEST (LoudnessTarget, SilenceAndNearSilenceGetNoGain)
{
    const LoudnessTarget target { -16.0, -1.0, {} };

    // −70 LUFS itself is already too quiet for a gain, as is anything below it.
    for (const double integrated : { LoudnessMeter::nothingHeard, -70.0, -75.0 })
    {
        const auto gain = target.gainFor ({ integrated, 0.0, -60.0, integrated });
        EXPECT_FALSE (gain.measurable) << integrated;
        EXPECT_EQ (gain.gainDb, 0.0) << integrated;
    }
}

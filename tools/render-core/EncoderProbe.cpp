/*
 * Reads the ridden float WAV back and takes excerpts of excerptSeconds, one in each spacingSeconds
 * window. Each excerpt gets the delivery's gain and a fresh TruePeakLimiter, has its ends faded,
 * is metered, and is encoded after the previous one into a single scratch file. The scratch file
 * is then decoded and metered. The difference between the decoded and the unencoded integrated
 * loudness and true peak comes back as a Shift. isWorthwhile() decides from the file's length
 * whether the probe is run at all.
 */
#include "EncoderProbe.h"

#include "LoudnessMeter.h"
#include "MediaInput.h"
#include "MediaOutput.h"
#include "TruePeakLimiter.h"

#include <cmath>

// At 48000 Hz a file needs at least 120 × 48000 = 5 760 000 frames.
bool EncoderProbe::isWorthwhile (juce::int64 length, double sampleRate) { return (double) length >= shortestSeconds * sampleRate; }

namespace
{
// Raised-cosine weights sampled at half-sample offsets, so no weight is exactly 0 or 1. Each
// weight scales sample i and its mirror numSamples - 1 - i. For fadeLength 480, the first weight
// is 0.5 - 0.5·cos(π·0.5/480) ≈ 2.7e-6.
void fadeEnds (juce::AudioBuffer<float>& excerpt, int channels, int numSamples, int fadeLength)
{
    const auto pi = 3.14159265358979323846;

    for (int i = 0; i < fadeLength; ++i)
    {
        const auto weight = (float) (0.5 - 0.5 * std::cos (pi * (i + 0.5) / fadeLength));

        for (int channel = 0; channel < channels; ++channel)
        {
            excerpt.getWritePointer (channel)[i] *= weight;
            excerpt.getWritePointer (channel)[numSamples - 1 - i] *= weight;
        }
    }
}
} // namespace

juce::Result EncoderProbe::run (const Settings& settings, const std::atomic<bool>& cancelRequested, Shift& shift)
{
    const auto readBackError = juce::Result::fail ("cannot read back " + settings.ridden.getFullPathName());
    juce::WavAudioFormat wav;
    // The reader takes ownership of the stream (true). The read-back is rejected unless its length
    // equals settings.length exactly.
    const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (settings.ridden.createInputStream().release(), true));

    if (reader == nullptr || reader->lengthInSamples != settings.length)
        return readBackError;

    const int channels = settings.channels;
    const auto before = LoudnessMeter::create (channels, settings.sampleRate, LoudnessMeter::Scope::integratedAndPeak);
    const auto after = LoudnessMeter::create (channels, settings.sampleRate, LoudnessMeter::Scope::integratedAndPeak);

    if (before == nullptr || after == nullptr)
        return juce::Result::fail ("out of memory");

    std::unique_ptr<MediaOutput> encoder;
    const MediaOutput::Settings encoding { settings.scratch,
                                           settings.encoding.muxerName,
                                           settings.encoding.codecId,
                                           settings.encoding.bitRate,
                                           settings.sampleRate,
                                           channels,
                                           std::nullopt,
                                           -1,
                                           false,
                                           0 };

    if (auto result = MediaOutput::create (encoding, encoder); result.failed())
        return result;

    // At 48 kHz this gives 144 000-frame excerpts, a 1 440 000-frame spacing and 480-frame fades.
    const auto excerptLength = (int) std::lround (excerptSeconds * settings.sampleRate);
    const auto spacing = (juce::int64) std::llround (spacingSeconds * settings.sampleRate);
    const auto fadeLength = (int) std::lround (fadeSeconds * settings.sampleRate);
    const auto gain = (float) juce::Decibels::decibelsToGain (settings.gainDb);

    // The first excerpt starts half a gap in, so each excerpt sits in the middle of its spacing
    // window: (1 440 000 - 144 000) / 2 = 648 000, then 2 088 000, and so on. The loop stops at
    // the last excerpt that fits wholly within length.
    for (juce::int64 start = (spacing - excerptLength) / 2; start + excerptLength <= settings.length; start += spacing)
    {
        if (cancelRequested.load())
            return juce::Result::fail ("interrupted");

        // A limiter of its own for each excerpt, fed past the excerpt's end by its latency so
        // that what leaves it lines up with the excerpt.
        TruePeakLimiter limiter (channels, settings.sampleRate, settings.limiterCeilingDbtp);
        const int latency = limiter.getLatency();
        // The block runs latency frames past the excerpt. Near the file's end only `readable`
        // frames are read, and the rest stay silent from clear().
        const int total = excerptLength + latency;
        const int readable = (int) juce::jmin ((juce::int64) total, settings.length - start);
        juce::AudioBuffer<float> block (channels, total);
        block.clear();

        if (! reader->read (block.getArrayOfWritePointers(), channels, start, readable))
            return readBackError;

        block.applyGain (gain);
        limiter.process (block, total);

        // Points into block from offset latency without copying, so the fade, the meter and the
        // encoder all see the limiter's output lined up with the excerpt's source frames.
        juce::AudioBuffer<float> excerpt (block.getArrayOfWritePointers(), channels, latency, excerptLength);
        fadeEnds (excerpt, channels, excerptLength, fadeLength);
        // `before` meters exactly the faded samples handed to the encoder, so the comparison
        // isolates the encode.
        before->add (excerpt, excerptLength);

        if (auto result = encoder->write (excerpt.getArrayOfReadPointers(), excerptLength); result.failed())
            return result;
    }

    if (auto result = encoder->finish(); result.failed())
        return result;

    std::unique_ptr<MediaInput> decoder;

    // Stream 0 of the scratch file: it holds only the excerpts' audio.
    if (auto result = MediaInput::open (settings.scratch, 0, decoder); result.failed())
        return juce::Result::fail ("cannot read back " + settings.scratch.getFullPathName() + ": " + result.getErrorMessage());

    // The decoded channels are only read; the const_cast just satisfies AudioBuffer's constructor.
    // The callback returns false once cancellation is requested.
    const auto take = [&] (const float* const* decoded, int numSamples)
    {
        const juce::AudioBuffer<float> block (const_cast<float* const*> (decoded), channels, numSamples);
        after->add (block, numSamples);
        return ! cancelRequested.load();
    };

    MediaInput::Outcome outcome;

    // A decode that succeeds but reports a problem still fails the probe.
    if (auto result = decoder->decode (take, outcome); result.failed() || outcome.problem.isNotEmpty())
        return juce::Result::fail ("cannot read back " + settings.scratch.getFullPathName() + ": "
                                   + (result.failed() ? result.getErrorMessage() : outcome.problem));

    if (cancelRequested.load())
        return juce::Result::fail ("interrupted");

    before->finish();
    after->finish();
    const auto encoded = after->getFigures(), unencoded = before->getFigures();

    // Excerpts of silence say nothing of what the encoder does to loudness.
    shift = {};

    // shift stays all zero unless both sides are measurable. Decoded −16.4 LUFS against −16.0 LUFS
    // unencoded gives loudnessLu −0.4.
    if (encoded.isMeasurable() && unencoded.isMeasurable())
        shift = { encoded.integratedLufs - unencoded.integratedLufs, encoded.truePeakDbtp - unencoded.truePeakDbtp };

    return juce::Result::ok();
}

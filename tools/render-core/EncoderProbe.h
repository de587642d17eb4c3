#pragma once

#include "MediaFormatChoice.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

/**
    What a lossy encoder will do to a delivery, read before the whole file is encoded:
    excerpts spread over the ridden file go through the delivery's gain and limiter and one
    encode of their own, and their loudness and true peak before and after it are compared.
    Encoders lose a little loudness (LAME at 128 kb/s about 0.5 LU on speech) and overshoot
    the limiter's ceiling; allowing for both up front spares a second encode of the whole file.
*/
class EncoderProbe
{
public:
    /** The excerpts: this long, one in every spacing, about a tenth of the file in all. */
    static constexpr double excerptSeconds = 3.0, spacingSeconds = 30.0;
    /** Files shorter than this cost little more to encode whole than to probe. */
    static constexpr double shortestSeconds = 120.0;
    /** Faded in and out so that the joins between excerpts give the encoder no clicks. */
    static constexpr double fadeSeconds = 0.01;

    struct Settings
    {
        juce::File ridden; // float WAV of the ridden file, `length` frames
        juce::int64 length = 0;
        double sampleRate = 0.0;
        int channels = 0;
        MediaFormatChoice encoding;
        juce::File scratch; // where the excerpts' encode is written, removed afterwards
        double gainDb = 0.0, limiterCeilingDbtp = 0.0;
    };

    /** The decoded excerpts against what went into the encoder. */
    struct Shift
    {
        double loudnessLu = 0.0; // integrated loudness gained (negative: lost)
        double truePeakDb = 0.0; // true peak gained
    };

    static bool isWorthwhile (juce::int64 length, double sampleRate);

    static juce::Result run (const Settings&, const std::atomic<bool>& cancelRequested, Shift&);
};

#pragma once

#include <array>

/**
    The values between two samples that a true-peak measurement looks at: a 49-tap
    Hann-windowed sinc interpolator, 4x below 96 kHz, 2x below 192 kHz and none above, the
    oversampling ITU-R BS.1770 asks for and libebur128 uses, so both read the same peaks.
*/
class TruePeakFilter
{
public:
    explicit TruePeakFilter (double sampleRate);

    /** Samples read before and after the position whose peak is asked for. */
    int getSamplesBefore() const noexcept { return before; }
    int getSamplesAfter() const noexcept { return after; }

    /** Largest magnitude of x[0] and of the values between x[0] and x[1]; reads
        x[-getSamplesBefore()] to x[getSamplesAfter()]. */
    float peakAt (const float* x) const noexcept;

    /** peakAt() never exceeds this times the largest magnitude among the samples it reads. */
    float getGainBound() const noexcept { return gainBound; }

private:
    static constexpr int taps = 49, centre = taps / 2, maxFactor = 4, maxSpan = centre;

    int factor = 1, before = 0, after = 0, span = 1;
    float gainBound = 1.0f;
    /** One row per phase between samples; column t weighs x[t - before]. */
    std::array<std::array<float, maxSpan>, maxFactor - 1> phases {};
};

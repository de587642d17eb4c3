/*
 * Builds a windowed-sinc weight row for each point between two samples and applies those rows in
 * peakAt(); with factor 1 no rows are built, and peakAt() returns |x[0]|.
 */
#include "TruePeakFilter.h"

#include <algorithm>
#include <cmath>

TruePeakFilter::TruePeakFilter (double sampleRate)
    : factor (sampleRate < 96000.0    ? 4
              : sampleRate < 192000.0 ? 2
                                      : 1)
{
    if (factor == 1)
        return;

    // Phase p (1 to factor-1) of the value between x[0] and x[1] weighs x[-m] with tap
    // factor*m + p + centre; the taps that exist bound m on both sides.
    before = (centre - 1) / factor;
    // At 4x this gives before 5, after 6 and span 12; at 2x it gives 11, 12 and 24, which fills
    // maxSpan.
    after = (centre + factor - 1) / factor;
    span = before + after + 1;

    const auto pi = 3.14159265358979323846;

    for (int phase = 1; phase < factor; ++phase)
    {
        float sumOfMagnitudes = 0.0f;

        for (int t = 0; t < span; ++t)
        {
            const int m = before - t;
            const int tap = factor * m + phase + centre;

            if (tap < 0 || tap >= taps)
                continue;

            // The sinc's zeros fall every factor taps, so each row leaves the original samples'
            // own values unchanged where they coincide.
            const double x = pi * (double) (tap - centre) / factor;
            const double sinc = tap == centre ? 1.0 : std::sin (x) / x;
            const double window = 0.5 * (1.0 - std::cos (2.0 * pi * tap / (taps - 1)));
            phases[(size_t) phase - 1][(size_t) t] = (float) (sinc * window);
            sumOfMagnitudes += std::abs (phases[(size_t) phase - 1][(size_t) t]);
        }

        // A phase's output never exceeds the sum of its weight magnitudes times the loudest sample
        // it reads; gainBound starts at 1 to cover x[0] itself.
        gainBound = std::max (gainBound, sumOfMagnitudes);
    }
}

float TruePeakFilter::peakAt (const float* x) const noexcept
{
    float peak = std::abs (x[0]);
    const float* first = x - before;

    for (int phase = 0; phase < factor - 1; ++phase)
    {
        const auto& weights = phases[(size_t) phase];
        float value = 0.0f;

        for (int t = 0; t < span; ++t)
            value += weights[(size_t) t] * first[t];

        peak = std::max (peak, std::abs (value));
    }

    return peak;
}

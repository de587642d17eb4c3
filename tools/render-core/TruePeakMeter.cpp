#include "TruePeakMeter.h"

#include <algorithm>
#include <cmath>

TruePeakMeter::TruePeakMeter (int channels, double sampleRate)
    : filter (sampleRate)
    , pending ((size_t) channels)
    , peaks ((size_t) channels, 0.0f)
{
    // Silence before the start, so the first sample has the neighbours it needs.
    for (auto& samples : pending)
        samples.assign ((size_t) filter.getSamplesBefore(), 0.0f);
}

void TruePeakMeter::add (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (size_t channel = 0; channel < pending.size(); ++channel)
    {
        const float* source = buffer.getReadPointer ((int) channel);
        pending[channel].insert (pending[channel].end(), source, source + numSamples);
        scan ((int) channel, (int) pending[channel].size());
    }
}

void TruePeakMeter::finish()
{
    for (size_t channel = 0; channel < pending.size(); ++channel)
    {
        pending[channel].insert (pending[channel].end(), (size_t) filter.getSamplesAfter(), 0.0f);
        scan ((int) channel, (int) pending[channel].size());
    }
}

void TruePeakMeter::scan (int channel, int available)
{
    auto& samples = pending[(size_t) channel];
    auto& peak = peaks[(size_t) channel];
    const int before = filter.getSamplesBefore(), after = filter.getSamplesAfter();
    const int end = available - after; // positions with all their neighbours present
    constexpr int stretch = 32;

    for (int start = before; start < end; start += stretch)
    {
        const int stop = std::min (end, start + stretch);
        float loudest = 0.0f;

        for (int i = start - before; i < stop + after; ++i)
            loudest = std::max (loudest, std::abs (samples[(size_t) i]));

        // Nothing between these samples can beat the peak already found.
        if (loudest * filter.getGainBound() <= peak)
            continue;

        for (int i = start; i < stop; ++i)
            peak = std::max (peak, filter.peakAt (samples.data() + i));
    }

    // The next position to read is `end`; keep the samples before it that it needs.
    const int consumed = std::max (0, end - before);
    samples.erase (samples.begin(), samples.begin() + consumed);
}

float TruePeakMeter::getPeak() const noexcept { return peaks.empty() ? 0.0f : *std::max_element (peaks.begin(), peaks.end()); }

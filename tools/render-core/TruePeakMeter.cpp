/*
 * Keeps each channel's running true peak by giving the stream one functor as both floor and
 * visitor: the floor is the peak found so far, so only stretches that could raise it are
 * interpolated.
 */
#include "TruePeakMeter.h"

#include <algorithm>

TruePeakMeter::TruePeakMeter (int channels, double sampleRate)
    : stream (channels, sampleRate)
    , peaks ((size_t) channels, 0.0f)
{
}

namespace
{
struct PeakSoFar
{
    std::vector<float>& peaks;

    float operator() (int channel) const noexcept { return peaks[(size_t) channel]; }

    // The position is ignored; only the largest value counts.
    void operator() (int channel, long long, float peak) const noexcept
    {
        peaks[(size_t) channel] = std::max (peaks[(size_t) channel], peak);
    }
};
} // namespace

void TruePeakMeter::add (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    const PeakSoFar peakSoFar { peaks };
    stream.add (buffer.getArrayOfReadPointers(), numSamples, peakSoFar, peakSoFar);
}

void TruePeakMeter::finish()
{
    const PeakSoFar peakSoFar { peaks };
    stream.finish (peakSoFar, peakSoFar);
}

float TruePeakMeter::getPeak() const noexcept { return peaks.empty() ? 0.0f : *std::max_element (peaks.begin(), peaks.end()); }

/*
 * Streams the signal through a TruePeakStream and keeps, for each window of windowLength samples,
 * the highest true peak above the ceiling. OverTheCeiling serves both callbacks the stream takes:
 * it answers the ceiling for any channel and records each peak reported.
 */
#include "OvershootLocator.h"

#include <algorithm>
#include <cmath>

OvershootLocator::OvershootLocator (int channels, double sampleRate, double ceilingDbtp)
    : stream (channels, sampleRate)
    , ceiling (juce::Decibels::decibelsToGain ((float) ceilingDbtp, -1000.0f))
    , windowLength (juce::jmax (1, (int) std::lround (windowSeconds * sampleRate)))
{
}

struct OvershootLocator::OverTheCeiling
{
    OvershootLocator& locator;

    float operator() (int) const noexcept { return locator.ceiling; }

    void operator() (int, long long position, float peak) const
    {
        if (peak <= locator.ceiling)
            return;

        // At 48 kHz a window is 2400 samples, so a peak at position 5000 lands in window 2.
        auto& windowPeak = locator.peakOfWindow[position / locator.windowLength];
        windowPeak = std::max (windowPeak, peak);
    }
};

void OvershootLocator::add (const float* const* channels, int numSamples)
{
    const OverTheCeiling overTheCeiling { *this };
    stream.add (channels, numSamples, overTheCeiling, overTheCeiling);
    length += numSamples;
}

void OvershootLocator::finish()
{
    const OverTheCeiling overTheCeiling { *this };
    stream.finish (overTheCeiling, overTheCeiling);
}

std::vector<OvershootLocator::Overshoot> OvershootLocator::getOvershoots() const
{
    std::vector<Overshoot> overshoots;

    for (const auto& [window, peak] : peakOfWindow)
    {
        // The last window is cut at the signal's end: with a length of 5000, window 2 starts at
        // 4800 and spans 200 samples. overDb is measured against the ceiling.
        const juce::int64 start = window * windowLength;
        overshoots.push_back (
            { start, (int) std::min ((juce::int64) windowLength, length - start), juce::Decibels::gainToDecibels (peak / ceiling) });
    }

    return overshoots;
}

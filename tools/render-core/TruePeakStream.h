#pragma once

#include "TruePeakFilter.h"

#include <algorithm>
#include <cmath>
#include <vector>

/**
    The true peak of each position of a signal as it streams past, visited only where it
    could exceed a floor the caller sets: stretches whose samples cannot reach it are
    skipped without interpolating, so quiet passages cost little.
*/
class TruePeakStream
{
public:
    TruePeakStream (int channels, double sampleRate);

    const TruePeakFilter& getFilter() const noexcept { return filter; }

    /** Adds the next stretch of each channel. floor (channel) is the value a peak must beat
        to be visited; visit (channel, position, peak) gets each such position from 0 on. */
    template <typename Floor, typename Visit>
    void add (const float* const* channels, int numSamples, Floor&& floor, Visit&& visit)
    {
        for (int channel = 0; channel < (int) pending.size(); ++channel)
        {
            auto& samples = pending[(size_t) channel];
            samples.insert (samples.end(), channels[channel], channels[channel] + numSamples);
            scan (channel, floor, visit);
        }
    }

    /** Reads the last positions, with silence after them; call once after the last add(). */
    template <typename Floor, typename Visit>
    void finish (Floor&& floor, Visit&& visit)
    {
        for (int channel = 0; channel < (int) pending.size(); ++channel)
        {
            pending[(size_t) channel].insert (pending[(size_t) channel].end(), (size_t) filter.getSamplesAfter(), 0.0f);
            scan (channel, floor, visit);
        }
    }

private:
    template <typename Floor, typename Visit>
    void scan (int channel, Floor& floor, Visit& visit)
    {
        auto& samples = pending[(size_t) channel];
        const int before = filter.getSamplesBefore(), after = filter.getSamplesAfter();
        const int end = (int) samples.size() - after; // positions with all their neighbours present
        constexpr int stretch = 32;

        for (int start = before; start < end; start += stretch)
        {
            const int stop = std::min (end, start + stretch);
            float loudest = 0.0f;

            for (int i = start - before; i < stop + after; ++i)
                loudest = std::max (loudest, std::abs (samples[(size_t) i]));

            if (loudest * filter.getGainBound() <= floor (channel))
                continue;

            for (int i = start; i < stop; ++i)
                visit (channel, firstPosition[(size_t) channel] + i - before, filter.peakAt (samples.data() + i));
        }

        // The next position to read is `end`; keep the samples before it that it needs.
        const int consumed = std::max (0, end - before);
        samples.erase (samples.begin(), samples.begin() + consumed);
        firstPosition[(size_t) channel] += consumed;
    }

    const TruePeakFilter filter;
    /** Per channel: the samples still needed for interpolation, then the new ones. */
    std::vector<std::vector<float>> pending;
    /** Per channel: the position in the signal of the first sample after those kept for interpolation. */
    std::vector<long long> firstPosition;
};

#include "TruePeakStream.h"

TruePeakStream::TruePeakStream (int channels, double sampleRate)
    : filter (sampleRate)
    , pending ((size_t) channels)
    , firstPosition ((size_t) channels, 0)
{
    // Silence before the start, so the first sample has the neighbours it needs.
    for (auto& samples : pending)
        samples.assign ((size_t) filter.getSamplesBefore(), 0.0f);
}

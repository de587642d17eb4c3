#include "TruePeakLimiter.h"

#include "LevelStatistics.h"

#include <algorithm>
#include <cmath>

TruePeakLimiter::TruePeakLimiter (int channelsToLimit, double sampleRate, double ceilingDbtp)
    : channels (channelsToLimit)
    , filter (sampleRate)
    , ceiling (juce::Decibels::decibelsToGain ((float) ceilingDbtp, -1000.0f))
    , loudEnough (ceiling / filter.getGainBound())
    , oneDbDown (juce::Decibels::decibelsToGain (-1.0f))
    , lookAhead (std::max (1, juce::roundToInt (lookAheadSeconds * sampleRate)))
    , latency (filter.getSamplesAfter() + lookAhead - 1)
    , reach (filter.getSamplesBefore() + filter.getSamplesAfter())
    , recovery ((float) (1.0 - std::exp (-1.0 / (releaseSeconds * sampleRate))))
    , minima ((size_t) lookAhead + 1)
    , minimaAt ((size_t) lookAhead + 1)
    , held ((size_t) lookAhead, 1.0f)
    , unityHeld (lookAhead)
    , heldSum (lookAhead)
    , hopLength (std::max (1, juce::roundToInt (sampleRate * LevelStatistics::hopSeconds)))
{
    size = (int) juce::nextPowerOfTwo (latency + reach + 2);
    audio.assign ((size_t) channels, std::vector<float> ((size_t) size * 2, 0.0f));
}

float TruePeakLimiter::required (int newest) const noexcept
{
    // The position read is the newest sample that has all the neighbours the filter needs.
    const int position = newest + size - filter.getSamplesAfter();
    float peak = 0.0f;

    for (const auto& samples : audio)
        peak = std::max (peak, filter.peakAt (samples.data() + position));

    return peak > ceiling ? ceiling / peak : 1.0f;
}

float TruePeakLimiter::lowestAhead (float requiredGain) noexcept
{
    const int capacity = (int) minima.size();

    // A newer, smaller requirement outlasts every larger one before it.
    while (minimaCount > 0 && minima[(size_t) ((minimaFirst + minimaCount - 1) % capacity)] >= requiredGain)
        --minimaCount;

    const auto last = (size_t) ((minimaFirst + minimaCount) % capacity);
    minima[last] = requiredGain;
    minimaAt[last] = samplesIn;
    ++minimaCount;

    if (minimaAt[(size_t) minimaFirst] <= samplesIn - lookAhead)
    {
        minimaFirst = (minimaFirst + 1) % capacity;
        --minimaCount;
    }

    return minima[(size_t) minimaFirst];
}

void TruePeakLimiter::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    auto* const* samples = buffer.getArrayOfWritePointers();

    for (int s = 0; s < numSamples;)
    {
        const int quiet = isIdle() ? quietRun (samples, s, numSamples) : 0;

        if (quiet > 0)
        {
            passQuiet (samples, s, quiet);
            s += quiet;
        }
        else
        {
            processSample (samples, s);
            ++s;
        }
    }

    work.largestReductionDb = -juce::Decibels::gainToDecibels (smallestGain, -1000.0f);
}

bool TruePeakLimiter::restsAtUnity() const noexcept
{
    return recovering == 1.0f && unityHeld == lookAhead && minimaCount == 1 && minima[(size_t) minimaFirst] == 1.0f;
}

bool TruePeakLimiter::isIdle() const noexcept { return samplesIn - lastLoud > reach && restsAtUnity(); }

int TruePeakLimiter::quietRun (const float* const* samples, int start, int end) const noexcept
{
    // At most what the buffer holds beyond the samples the output still has to read.
    const int limit = std::min (end, start + size - latency);

    for (int s = start; s < limit; ++s)
        for (int channel = 0; channel < channels; ++channel)
            if (! (std::abs (samples[channel][s]) < loudEnough))
                return s - start;

    return limit - start;
}

void TruePeakLimiter::passQuiet (float* const* samples, int start, int count) noexcept
{
    // What processSample() does for each of these samples while nothing is near the ceiling:
    // the gain stays exactly 1 and the samples leave delayed by the latency.
    const int mask = size - 1;

    for (int channel = 0; channel < channels; ++channel)
    {
        float* ring = audio[(size_t) channel].data();
        float* io = samples[channel] + start;

        for (int i = 0; i < count; ++i)
        {
            const int slot = (written + i) & mask;
            ring[slot] = ring[slot + size] = io[i];
        }

        for (int i = 0; i < count; ++i)
            io[i] = ring[(written + i - latency + size) & mask];
    }

    juce::int64 leaving = std::max ((juce::int64) 0, samplesIn + count - std::max (samplesIn, (juce::int64) latency));
    work.samples += leaving;

    while (leaving > 0)
    {
        const int step = (int) std::min (leaving, (juce::int64) (hopLength - samplesInHop));
        leaving -= step;

        if ((samplesInHop += step) == hopLength)
            closeHop();
    }

    heldIndex = (heldIndex + count) % lookAhead;
    samplesIn += count;
    minimaAt[(size_t) minimaFirst] = samplesIn - 1;
    written = (written + count) & mask;
}

void TruePeakLimiter::closeHop() noexcept
{
    reductionHistory.push_back (-juce::Decibels::gainToDecibels (smallestInHop, -1000.0f));
    samplesInHop = 0;
    smallestInHop = 1.0f;
}

void TruePeakLimiter::processSample (float* const* samples, int s) noexcept
{
    const int slot = written;
    float loudest = 0.0f;

    for (int channel = 0; channel < channels; ++channel)
    {
        const float value = samples[channel][s];
        audio[(size_t) channel][(size_t) slot] = value;
        audio[(size_t) channel][(size_t) (slot + size)] = value;
        loudest = std::max (loudest, std::abs (value));
    }

    if (loudest >= loudEnough)
        lastLoud = samplesIn;

    // Where nothing near is loud enough, nothing between the samples can reach the ceiling.
    const float requiredGain = samplesIn - lastLoud <= reach ? required (slot) : 1.0f;

    float gain = 1.0f;

    if (requiredGain == 1.0f && restsAtUnity())
    {
        // Nothing to do for a while yet: the queue's one entry of unity moves on.
        minimaAt[(size_t) minimaFirst] = samplesIn;
    }
    else
    {
        // Every gain averaged into a sample is at most what the samples a look-ahead around
        // it require, so the average is too: the gain falls over the look-ahead before a peak.
        // Close to unity the step rounds away in float and the gain would rest a hair below 1
        // (about -0.001 dB) for good: once a step no longer moves it, it is back at 1.
        const float recovered = recovering + (1.0f - recovering) * recovery;
        recovering = std::min (lowestAhead (requiredGain), recovered == recovering ? 1.0f : recovered);
        auto& oldest = held[(size_t) heldIndex];
        unityHeld += (recovering == 1.0f ? 1 : 0) - (oldest == 1.0f ? 1 : 0);
        heldSum += recovering - oldest;
        oldest = recovering;

        // Back at unity the sum restarts exact, so the gain is exactly 1 again.
        if (unityHeld == lookAhead)
            heldSum = lookAhead;

        gain = (float) (heldSum / lookAhead);
    }

    heldIndex = (heldIndex + 1) % lookAhead;

    const int leaving = (slot - latency + size) % size;

    for (int channel = 0; channel < channels; ++channel)
        samples[channel][s] = audio[(size_t) channel][(size_t) leaving] * gain;

    if (samplesIn >= latency)
    {
        ++work.samples;
        work.samplesReducedOver1Db += gain < oneDbDown ? 1 : 0;
        smallestGain = std::min (smallestGain, gain);
        smallestInHop = std::min (smallestInHop, gain);

        if (++samplesInHop == hopLength)
            closeHop();
    }

    ++samplesIn;
    written = (slot + 1) % size;
}

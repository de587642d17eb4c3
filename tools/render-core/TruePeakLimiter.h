#pragma once

#include "TruePeakFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/**
    A look-ahead true-peak limiter with linked channels. Peaks are read on the oversampled
    signal; the gain starts falling a look-ahead before each peak, holds it, and recovers
    smoothly, so no value between samples goes over the ceiling. The output runs
    getLatency() samples behind the input: feed that many samples of silence at the end
    and drop as many at the start, and the result lines up with the input.
*/
class TruePeakLimiter
{
public:
    static constexpr double lookAheadSeconds = 0.003, releaseSeconds = 0.1;

    TruePeakLimiter (int channels, double sampleRate, double ceilingDbtp);

    int getLatency() const noexcept { return latency; }

    /** Limits the buffer's first `channels` channels in place, delayed by the latency. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** What the gain did to the samples that left after the latency. */
    struct Work
    {
        double largestReductionDb = 0.0;
        juce::int64 samplesReducedOver1Db = 0, samples = 0;

        double shareReducedOver1Db() const noexcept { return samples > 0 ? (double) samplesReducedOver1Db / (double) samples : 0.0; }
    };

    const Work& getWork() const noexcept { return work; }

    /** The largest reduction in dB of each whole 100 ms that left, the hops LevelStatistics uses. */
    const std::vector<float>& getReductionHistory() const noexcept { return reductionHistory; }

private:
    void processSample (float* const* samples, int index) noexcept;
    /** True while the gain rests at exactly 1: recovered, held at 1 over the look-ahead, and
        nothing lower queued. */
    bool restsAtUnity() const noexcept;
    /** True while the gain rests at exactly 1 with nothing loud within reach. */
    bool isIdle() const noexcept;
    /** How many samples from `start` on are too quiet to need any gain, at most as many as can be passed at once. */
    int quietRun (const float* const* samples, int start, int end) const noexcept;
    /** Passes that many quiet samples through, delayed, while idle. */
    void passQuiet (float* const* samples, int start, int count) noexcept;
    void closeHop() noexcept;
    float required (int newest) const noexcept;
    float lowestAhead (float required) noexcept;

    const int channels;
    const TruePeakFilter filter;
    const float ceiling, loudEnough, oneDbDown;
    const int lookAhead, latency, reach;
    const float recovery;

    /** Each sample written twice, size apart, so any recent stretch is contiguous. */
    std::vector<std::vector<float>> audio;
    int size = 0, written = 0;
    juce::int64 samplesIn = 0, lastLoud = -1000000;

    /** The smallest gain required over the look-ahead: a queue of rising minima. */
    std::vector<float> minima;
    std::vector<juce::int64> minimaAt;
    int minimaFirst = 0, minimaCount = 0;

    /** The held and recovering gains of the last look-ahead, averaged into the applied gain. */
    std::vector<float> held;
    int heldIndex = 0, unityHeld = 0;
    double heldSum = 0.0;
    float recovering = 1.0f;

    Work work;
    float smallestGain = 1.0f;
    const int hopLength;
    int samplesInHop = 0;
    float smallestInHop = 1.0f;
    std::vector<float> reductionHistory;
};

#include "LoudnessMeter.h"

#include "LevelStatistics.h"

#include <cmath>
#include <numeric>

namespace
{
constexpr int hopsPerBlock = 4; // 400 ms gating blocks
constexpr int hopsPerShortTerm = 30; // 3 s
constexpr double relativeGateLu = -10.0, rangeGateLu = -20.0;
constexpr double rangeLowPercent = 10.0, rangeHighPercent = 95.0;
} // namespace

std::unique_ptr<LoudnessMeter> LoudnessMeter::create (int channels, double sampleRate, Scope scope)
{
    if (channels < 1 || sampleRate < 16.0)
        return {};

    return std::unique_ptr<LoudnessMeter> (new LoudnessMeter (channels, sampleRate, scope));
}

LoudnessMeter::LoudnessMeter (int channelsToMeasure, double sampleRate, Scope scope)
    : truePeak (channelsToMeasure, sampleRate)
    , channels (channelsToMeasure)
    , readsShortTerm (scope == Scope::everything)
    , hopLength (juce::jmax (1, juce::roundToInt (sampleRate * LevelStatistics::hopSeconds)))
    , channelState ((size_t) channelsToMeasure, std::array<double, 5> {})
{
    // The two K-weighting stages at this rate: a high shelf of about +4 dB above 1.5 kHz
    // (the head), then a high-pass at 38 Hz, from the analogue prototypes of BS.1770's filters.
    const double pi = juce::MathConstants<double>::pi;
    {
        const double k = std::tan (pi * 1681.974450955533 / sampleRate), q = 0.7071752369554196;
        const double vh = std::pow (10.0, 3.999843853973347 / 20.0), vb = std::pow (vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        kWeighting[0] = { (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    }
    {
        const double k = std::tan (pi * 38.13547087602444 / sampleRate), q = 0.5003270373238773;
        const double a0 = 1.0 + k / q + k * k;
        kWeighting[1] = { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
    }
}

double LoudnessMeter::toLufs (double energy)
{
    return energy > 0.0 ? -0.691 + 10.0 * std::log10 (energy) : nothingHeard;
}

void LoudnessMeter::add (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    jassert (buffer.getNumChannels() >= channels);
    truePeak.add (buffer, numSamples);

    // Fed up to each hop boundary, then read, so the short-term curve lines up with the levels.
    for (int start = 0; start < numSamples;)
    {
        const int length = juce::jmin (numSamples - start, hopLength - samplesInHop);
        addFrames (buffer, start, length);
        start += length;
        samplesInHop += length;

        if (samplesInHop == hopLength)
            closeHop();
    }
}

namespace
{
/** One channel's K-weighting: two stages, two delays each, and the energy so far. */
struct KWeightingChannel
{
    double s1, s2, h1, h2, energy;

    template <typename Stage>
    inline void add (double x, const Stage& shelf, const Stage& highPass) noexcept
    {
        const double y = shelf.b0 * x + s1;
        s1 = shelf.b1 * x - shelf.a1 * y + s2;
        s2 = shelf.b2 * x - shelf.a2 * y;
        const double z = y + h1; // the high-pass has b = 1, -2, 1
        h1 = -2.0 * y - highPass.a1 * z + h2;
        h2 = y - highPass.a2 * z;
        energy += z * z;
    }
};
} // namespace

void LoudnessMeter::addFrames (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    // Decaying filter states in silence would otherwise become denormal and slow.
    const juce::ScopedNoDenormals noDenormals;
    const auto& shelf = kWeighting[0];
    const auto& highPass = kWeighting[1];

    // Each recursion waits on its own last result, so two channels side by side run in the
    // time of one.
    for (int channel = 0; channel < channels; channel += 2)
    {
        auto& first = channelState[(size_t) channel];
        KWeightingChannel a { first[0], first[1], first[2], first[3], first[4] };
        const float* left = buffer.getReadPointer (channel, start);

        if (channel + 1 < channels)
        {
            auto& second = channelState[(size_t) channel + 1];
            KWeightingChannel b { second[0], second[1], second[2], second[3], second[4] };
            const float* right = buffer.getReadPointer (channel + 1, start);

            for (int i = 0; i < numSamples; ++i)
            {
                a.add (left[i], shelf, highPass);
                b.add (right[i], shelf, highPass);
            }

            second = { b.s1, b.s2, b.h1, b.h2, b.energy };
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
                a.add (left[i], shelf, highPass);
        }

        first = { a.s1, a.s2, a.h1, a.h2, a.energy };
    }
}

double LoudnessMeter::takeHopEnergy()
{
    double energy = 0.0;

    for (auto& state : channelState)
    {
        energy += state[4];
        state[4] = 0.0;
    }

    return energy;
}

void LoudnessMeter::closeHop()
{
    hops.push_back (takeHopEnergy() / hopLength);
    samplesInHop = 0;

    if (! readsShortTerm)
        return;

    // Before 3 s have passed the window holds silence for the time before the start.
    const auto available = juce::jmin ((int) hops.size(), hopsPerShortTerm);
    const double window = std::accumulate (hops.end() - available, hops.end(), 0.0) / hopsPerShortTerm;
    readShortTerm (window);

    if ((int) hops.size() >= hopsPerShortTerm)
        shortTermWindows.push_back (window);
}

void LoudnessMeter::finish()
{
    truePeak.finish();

    if (samplesInHop == 0 || ! readsShortTerm)
        return;

    // The last 3 s end inside a hop: its start, and the part of the oldest whole hop still in the window.
    const double partial = (double) samplesInHop / hopLength;
    const auto available = juce::jmin ((int) hops.size(), hopsPerShortTerm);
    double window = takeHopEnergy() / hopLength;

    for (int back = 1; back <= available; ++back)
        window += hops[hops.size() - (size_t) back] * (back == hopsPerShortTerm ? 1.0 - partial : 1.0);

    readShortTerm (window / hopsPerShortTerm);
}

void LoudnessMeter::readShortTerm (double windowEnergy)
{
    const double loudness = toLufs (windowEnergy);
    shortTermHistory.push_back ((float) loudness);
    maxShortTermLufs = juce::jmax (maxShortTermLufs, loudness);
}

LoudnessMeter::Figures LoudnessMeter::getFigures() const
{
    Figures figures;
    const double absoluteGate = std::pow (10.0, (absoluteGateLufs + 0.691) / 10.0);

    // Integrated: 400 ms blocks every 100 ms, above the absolute gate, then above a gate 10 LU
    // below the loudness of those.
    std::vector<double> blocks;

    for (size_t end = hopsPerBlock; end <= hops.size(); ++end)
    {
        const double block = std::accumulate (hops.begin() + (std::ptrdiff_t) (end - hopsPerBlock), hops.begin() + (std::ptrdiff_t) end, 0.0) / hopsPerBlock;

        if (block > absoluteGate)
            blocks.push_back (block);
    }

    const auto gatedMean = [] (const std::vector<double>& energies, double gate)
    {
        double sum = 0.0;
        int count = 0;

        for (auto energy : energies)
            if (energy > gate)
            {
                sum += energy;
                ++count;
            }

        return count > 0 ? sum / count : 0.0;
    };

    if (! blocks.empty())
    {
        const double relativeGate = gatedMean (blocks, 0.0) * std::pow (10.0, relativeGateLu / 10.0);
        figures.integratedLufs = toLufs (gatedMean (blocks, relativeGate));
    }

    // Range: the spread of the 3 s windows above the absolute gate and 20 LU below their loudness.
    std::vector<double> windows;

    for (auto window : shortTermWindows)
        if (window > absoluteGate)
            windows.push_back (window);

    if (! windows.empty())
    {
        const double rangeGate = gatedMean (windows, 0.0) * std::pow (10.0, rangeGateLu / 10.0);
        std::vector<double> loudness;

        for (auto window : windows)
            if (window > rangeGate)
                loudness.push_back (toLufs (window));

        figures.rangeLu = LevelStatistics::percentile (loudness, rangeHighPercent) - LevelStatistics::percentile (loudness, rangeLowPercent);
    }

    const double peak = truePeak.getPeak();
    figures.truePeakDbtp = peak > 0.0 ? 20.0 * std::log10 (peak) : nothingHeard;
    figures.maxShortTermLufs = maxShortTermLufs;
    return figures;
}

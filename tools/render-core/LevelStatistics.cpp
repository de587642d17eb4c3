/*
 * Accumulates the input's and the output's sums of squares hop by hop, turns them into
 * sliding-window levels and gain points, and summarises those points. Each add call feeds a Hops
 * accumulator that cuts the samples into hops of hopLength frames whatever the block size, so a
 * hop boundary can fall mid-block. finish() closes both trailing partial hops and rebuilds the
 * points, so it comes after every add. summarise() reads those points together with the peaks and
 * the over-full-scale count gathered while adding. restartOutput clears only the output side, and
 * the input's hops serve again for a further output.
 */
#include "LevelStatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

// At 48 kHz a hop is 4800 frames; the hop is never shorter than one frame.
LevelStatistics::LevelStatistics (double sampleRate)
    : hopLength (juce::jmax (1, juce::roundToInt (sampleRate * hopSeconds)))
{
}

// Mean squares at or below 1e-20 read as -200 dB, the same floor the peaks and Summary defaults
// use, instead of minus infinity.
double LevelStatistics::toDecibels (double meanSquare) { return meanSquare > 1.0e-20 ? 10.0 * std::log10 (meanSquare) : -200.0; }

void LevelStatistics::add (const juce::AudioBuffer<float>& inputBlock,
                           const juce::AudioBuffer<float>& outputBlock,
                           int channels,
                           int numSamples)
{
    addInput (inputBlock, channels, numSamples);
    addOutput (outputBlock, channels, numSamples);
}

void LevelStatistics::addInput (const juce::AudioBuffer<float>& inputBlock, int channels, int numSamples)
{
    input.add (inputBlock, channels, numSamples, hopLength);
}

void LevelStatistics::addOutput (const juce::AudioBuffer<float>& outputBlock, int channels, int numSamples)
{
    // Counts single samples, not frames: a stereo frame over full scale on both channels adds two.
    for (int channel = 0; channel < channels; ++channel)
    {
        const float* out = outputBlock.getReadPointer (channel);

        for (int i = 0; i < numSamples; ++i)
            if (std::abs (out[i]) > 1.0f)
                ++samplesOverFullScale;
    }

    output.add (outputBlock, channels, numSamples, hopLength);
}

void LevelStatistics::restartOutput()
{
    // Clears the output's sums, its pending partial hop and its peak, leaving the input untouched.
    output = {};
    samplesOverFullScale = 0;
}

void LevelStatistics::Hops::add (const juce::AudioBuffer<float>& buffer, int channels, int numSamples, int samplesPerHop)
{
    for (int channel = 0; channel < channels; ++channel)
        peak = juce::jmax (peak, buffer.getMagnitude (channel, 0, numSamples));

    // Channel by channel up to each hop boundary, in four running sums the compiler can vectorise.
    for (int start = 0; start < numSamples;)
    {
        // Takes samples only up to the current hop's end. For example, with 4800-frame hops, 1000
        // frames already in the hop and an 8192-frame block, the first pass takes 3800 and the
        // second the remaining 4392.
        const int length = juce::jmin (numSamples - start, samplesPerHop - samplesInHop);

        for (int channel = 0; channel < channels; ++channel)
        {
            const float* samples = buffer.getReadPointer (channel, start);
            double partial[4] = {};
            int i = 0;

            // Sums in this lane order can differ in their last bits from a straight running sum.
            for (; i + 4 <= length; i += 4)
                for (int lane = 0; lane < 4; ++lane)
                    partial[lane] += (double) samples[i + lane] * (double) samples[i + lane];

            for (; i < length; ++i)
                partial[0] += (double) samples[i] * (double) samples[i];

            sum += (partial[0] + partial[1]) + (partial[2] + partial[3]);
        }

        start += length;

        if ((samplesInHop += length) == samplesPerHop)
            finish();
    }
}

// An empty hop is not recorded. A trailing partial hop is recorded with its length, which the last
// window needs to average correctly.
void LevelStatistics::Hops::finish()
{
    if (samplesInHop == 0)
        return;

    sums.push_back (sum);
    lastHopLength = samplesInHop;
    sum = 0.0;
    samplesInHop = 0;
}

void LevelStatistics::finish()
{
    input.finish();
    output.finish();
    jassert (input.sums.size() == output.sums.size());
    // Uses the shorter count if the two signals disagree and the assertion is not compiled in.
    const auto hops = juce::jmin (input.sums.size(), output.sums.size());
    points.clear();

    for (size_t hop = 1; hop <= hops; ++hop)
    {
        // Hops hold sums over all channels; levels are per-channel means, so stereo and mono agree.
        const auto first = hop > (size_t) hopsPerWindow ? hop - (size_t) hopsPerWindow : 0;
        double inputSum = 0.0, outputSum = 0.0;

        for (auto i = first; i < hop; ++i)
        {
            inputSum += input.sums[i];
            outputSum += output.sums[i];
        }

        // Only the newest hop can be partial, and only on the last window. For example, with
        // 4800-frame hops and a 1200-frame last hop, a four-hop window counts 3 × 4800 + 1200 =
        // 15600 frames.
        const int newest = hop == hops ? input.lastHopLength : hopLength;
        const auto samples = (double) ((hop - first - 1) * (size_t) hopLength + (size_t) newest);
        const double inputDb = toDecibels (inputSum / samples);
        const double outputDb = toDecibels (outputSum / samples);
        // Only the input's level decides the gate; gated windows keep their levels but get NaN
        // gain.
        const bool audible = inputDb > silenceGateDb;

        points.push_back (
            { (double) hop * hopSeconds, inputDb, outputDb, audible ? outputDb - inputDb : std::numeric_limits<double>::quiet_NaN() });
    }
}

// Interpolates linearly between sorted neighbours. For example, 5 values at the 10th percentile
// give position 0.4, so the result is values[0] + 0.4 × (values[1] − values[0]). An empty list
// gives 0. The vector is taken by value, so sorting leaves the caller's copy alone.
double LevelStatistics::percentile (std::vector<double> values, double percent)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    const double position = percent / 100.0 * (double) (values.size() - 1);
    const auto below = (size_t) position;
    const auto above = juce::jmin (below + 1, values.size() - 1);
    return values[below] + (position - (double) below) * (values[above] - values[below]);
}

LevelStatistics::Summary LevelStatistics::summarise() const
{
    Summary summary;
    // A zero peak reads as -200 dB rather than minus infinity.
    summary.inputPeakDb = juce::Decibels::gainToDecibels ((double) input.peak, -200.0);
    summary.outputPeakDb = juce::Decibels::gainToDecibels ((double) output.peak, -200.0);
    summary.samplesOverFullScale = samplesOverFullScale;

    std::vector<double> inputs, outputs, gains;

    // The first full window onwards: a partial window at the start would read quieter than the material.
    for (size_t i = 0; i < points.size(); ++i)
    {
        // Gated points are dropped, as are the first hopsPerWindow − 1 partial windows, but only
        // when at least one full window exists. A file shorter than one window keeps its partial
        // windows.
        if (std::isnan (points[i].gainDb) || (i + 1 < (size_t) hopsPerWindow && points.size() >= (size_t) hopsPerWindow))
            continue;

        inputs.push_back (points[i].inputDb);
        outputs.push_back (points[i].outputDb);
        gains.push_back (points[i].gainDb);
    }

    // When every point is gated, the percentile and gain fields keep their zero defaults.
    summary.hasSignal = ! gains.empty();

    if (summary.hasSignal)
    {
        summary.inputLowDb = percentile (inputs, lowPercentile);
        summary.inputHighDb = percentile (inputs, highPercentile);
        summary.outputLowDb = percentile (outputs, lowPercentile);
        summary.outputHighDb = percentile (outputs, highPercentile);
        summary.gainMinDb = *std::min_element (gains.begin(), gains.end());
        summary.gainMaxDb = *std::max_element (gains.begin(), gains.end());
        summary.gainMedianDb = percentile (gains, 50.0);
    }

    return summary;
}

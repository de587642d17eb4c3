/*
 * Tracks input and output levels of a stream in fixed hops. add() updates the peaks and the
 * over-full-scale count per channel, and sums squared samples over all channels into the current
 * hop. closeHop() turns the latest hopsPerWindow hops into one windowed level and gain point.
 * summarise() reduces the points with audible input to percentiles and gain extremes. finish()
 * must be called once after the last add() so that a trailing partial hop is counted.
 */
#include "LevelStatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

LevelStatistics::LevelStatistics (double sampleRate)
    : hopLength (juce::jmax (1, juce::roundToInt (sampleRate * hopSeconds)))
{
}

// Mean squares at or below 1e-20 map to the -200 dB floor instead of reaching log10 (0);
// summarise() uses the same floor for peaks.
double LevelStatistics::toDecibels (double meanSquare) { return meanSquare > 1.0e-20 ? 10.0 * std::log10 (meanSquare) : -200.0; }

void LevelStatistics::add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int channels, int numSamples)
{
    for (int channel = 0; channel < channels; ++channel)
    {
        inputPeak = juce::jmax (inputPeak, input.getMagnitude (channel, 0, numSamples));
        outputPeak = juce::jmax (outputPeak, output.getMagnitude (channel, 0, numSamples));

        const float* out = output.getReadPointer (channel);

        // Counted per channel, so a stereo frame clipping on both sides adds 2.
        for (int i = 0; i < numSamples; ++i)
            if (std::abs (out[i]) > 1.0f)
                ++samplesOverFullScale;
    }

    // Frames are walked in time order so that a hop can close in the middle of a block, and the
    // rest of the block starts the next hop.
    for (int i = 0; i < numSamples; ++i)
    {
        for (int channel = 0; channel < channels; ++channel)
        {
            const double in = input.getSample (channel, i);
            const double out = output.getSample (channel, i);
            inputHopSum += in * in;
            outputHopSum += out * out;
        }

        if (++samplesInHop == hopLength)
            closeHop();
    }
}

void LevelStatistics::finish()
{
    if (samplesInHop > 0)
        closeHop();
}

void LevelStatistics::closeHop()
{
    // Hops hold sums over all channels; levels are per-channel means, so stereo and mono agree.
    inputHops.push_back (inputHopSum);
    outputHops.push_back (outputHopSum);
    inputHopSum = outputHopSum = 0.0;

    const auto hops = inputHops.size();
    const auto first = hops > (size_t) hopsPerWindow ? hops - (size_t) hopsPerWindow : 0;
    double inputSum = 0.0, outputSum = 0.0;

    for (auto hop = first; hop < hops; ++hop)
    {
        inputSum += inputHops[hop];
        outputSum += outputHops[hop];
    }

    // Whole earlier hops in the window plus the closing hop's own frames. With 3 hops of 4410 and
    // a final hop of 200 frames: (3 - 0 - 1) * 4410 + 200 = 9020. This must be read before
    // samplesInHop is reset below.
    const auto samples = (double) ((hops - first - 1) * (size_t) hopLength + (size_t) samplesInHop);
    samplesInHop = 0;

    const double inputDb = toDecibels (inputSum / samples);
    const double outputDb = toDecibels (outputSum / samples);
    // Gain is NaN when the input is at or below the silence gate, so summarise() leaves that point
    // out.
    const bool audible = inputDb > silenceGateDb;

    points.push_back (
        { (double) hops * hopSeconds, inputDb, outputDb, audible ? outputDb - inputDb : std::numeric_limits<double>::quiet_NaN() });
}

// Works on a copy, so sorting does not touch the caller's vector; an empty input gives 0. Uses
// linear interpolation: {1, 2, 3, 4} at 50% gives position 1.5 and 2 + 0.5 * (3 - 2) = 2.5.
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
    summary.inputPeakDb = juce::Decibels::gainToDecibels ((double) inputPeak, -200.0);
    summary.outputPeakDb = juce::Decibels::gainToDecibels ((double) outputPeak, -200.0);
    summary.samplesOverFullScale = samplesOverFullScale;

    std::vector<double> inputs, outputs, gains;

    // The first full window onwards: a partial window at the start would read quieter than the material.
    for (size_t i = 0; i < points.size(); ++i)
    {
        // Files shorter than one window never form a full window, so all of their points are kept.
        if (std::isnan (points[i].gainDb) || (i + 1 < (size_t) hopsPerWindow && points.size() >= (size_t) hopsPerWindow))
            continue;

        inputs.push_back (points[i].inputDb);
        outputs.push_back (points[i].outputDb);
        gains.push_back (points[i].gainDb);
    }

    // Without audible points, the percentile and gain fields keep their defaults.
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

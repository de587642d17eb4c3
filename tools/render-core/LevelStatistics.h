#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/**
    Measures a render as it runs: peaks, and short-term RMS levels of the input and the
    output over a sliding window, from which the level spread and the gain applied follow.
    Windows whose input is quieter than the silence gate count for neither, so the pauses
    of a recording do not decide its spread.
*/
class LevelStatistics
{
public:
    static constexpr double hopSeconds = 0.1;
    static constexpr int hopsPerWindow = 4; // 400 ms windows
    static constexpr double silenceGateDb = -70.0;
    static constexpr double lowPercentile = 10.0, highPercentile = 95.0;

    /** One window, ending at a hop boundary; levels in dBFS, gain in dB (NaN when gated out). */
    struct Point
    {
        double seconds, inputDb, outputDb, gainDb;
    };

    struct Summary
    {
        double inputPeakDb = -200.0, outputPeakDb = -200.0;
        double inputLowDb = 0.0, inputHighDb = 0.0, outputLowDb = 0.0, outputHighDb = 0.0;
        double gainMinDb = 0.0, gainMaxDb = 0.0, gainMedianDb = 0.0;
        juce::int64 samplesOverFullScale = 0;
        bool hasSignal = false;

        double inputSpreadDb() const noexcept { return inputHighDb - inputLowDb; }
        double outputSpreadDb() const noexcept { return outputHighDb - outputLowDb; }
    };

    explicit LevelStatistics (double sampleRate);

    /** Adds matching stretches of input and output, each with the file's channel count. */
    void add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int channels, int numSamples);

    /** The input and the output may also arrive in passes of their own, the input first. */
    void addInput (const juce::AudioBuffer<float>& input, int channels, int numSamples);
    void addOutput (const juce::AudioBuffer<float>& output, int channels, int numSamples);

    /** Forgets the output added so far, for another output of the same input. */
    void restartOutput();

    /** Counts a final partial hop and lays out the windows; call once after the last add. */
    void finish();

    const std::vector<Point>& getPoints() const noexcept { return points; }
    Summary summarise() const;

    static double percentile (std::vector<double> values, double percent);
    static double toDecibels (double meanSquare);

private:
    /** One signal's sums of squares over all channels in each hop, and its peak. */
    struct Hops
    {
        std::vector<double> sums;
        double sum = 0.0;
        int samplesInHop = 0, lastHopLength = 0;
        float peak = 0.0f;

        void add (const juce::AudioBuffer<float>& buffer, int channels, int numSamples, int samplesPerHop);
        void finish();
    };

    int hopLength;
    Hops input, output;
    std::vector<Point> points;
    juce::int64 samplesOverFullScale = 0;
};

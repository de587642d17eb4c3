#pragma once

#include "LevelStatistics.h"
#include "LoudnessMeter.h"
#include "NonFiniteCounter.h"

/** Everything measured of one file's input and output as they stream past: levels and loudness. */
class FileMeasurements
{
public:
    /** nullptr where the loudness of that layout or rate cannot be measured. */
    static std::unique_ptr<FileMeasurements> create (int channels, double sampleRate);

    /** Adds matching stretches of input and output, each with at least the file's channels. */
    void add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int numSamples);

    /** Counts a final partial hop; call once after the last add(). */
    void finish();

    const LevelStatistics& getLevels() const noexcept { return levels; }
    const LoudnessMeter& getInputLoudness() const noexcept { return *inputLoudness; }
    const LoudnessMeter& getOutputLoudness() const noexcept { return *outputLoudness; }
    const NonFiniteCounter& getInputNonFinite() const noexcept { return inputNonFinite; }
    const NonFiniteCounter& getOutputNonFinite() const noexcept { return outputNonFinite; }

private:
    FileMeasurements (int channels, double sampleRate, std::unique_ptr<LoudnessMeter> input, std::unique_ptr<LoudnessMeter> output);

    const int channels;
    LevelStatistics levels;
    std::unique_ptr<LoudnessMeter> inputLoudness, outputLoudness;
    NonFiniteCounter inputNonFinite, outputNonFinite;
};

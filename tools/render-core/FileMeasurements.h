#pragma once

#include "LevelStatistics.h"
#include "LoudnessMeter.h"
#include "NonFiniteCounter.h"

/**
    Everything measured of one file's input and output as they stream past: levels and
    loudness. The input and the output may stream past together or in passes of their own,
    and an output may be measured again from the start, as often as the loudness target takes.
*/
class FileMeasurements
{
public:
    /** nullptr where the loudness of that layout or rate cannot be measured. */
    static std::unique_ptr<FileMeasurements> create (int channels, double sampleRate);

    /** Adds matching stretches of input and output, each with at least the file's channels. */
    void add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int numSamples);

    void addInput (const juce::AudioBuffer<float>& input, int numSamples);
    void addOutput (const juce::AudioBuffer<float>& output, int numSamples);

    /** Reads the input's last samples; call once after its last stretch. */
    void finishInput();

    /** Reads the output's last samples; call once after its last stretch, before its figures. */
    void finishOutput();

    /** Forgets the output measured so far; false where its meter cannot be made again. */
    bool restartOutput();

    /** Lays out the levels; call once both are finished. */
    void finish();

    const LevelStatistics& getLevels() const noexcept { return levels; }
    const LoudnessMeter& getInputLoudness() const noexcept { return *inputLoudness; }
    const LoudnessMeter& getOutputLoudness() const noexcept { return *outputLoudness; }
    const NonFiniteCounter& getInputNonFinite() const noexcept { return inputNonFinite; }
    const NonFiniteCounter& getOutputNonFinite() const noexcept { return outputNonFinite; }

private:
    FileMeasurements (int channels, double sampleRate, std::unique_ptr<LoudnessMeter> input, std::unique_ptr<LoudnessMeter> output);

    const int channels;
    const double sampleRate;
    LevelStatistics levels;
    std::unique_ptr<LoudnessMeter> inputLoudness, outputLoudness;
    NonFiniteCounter inputNonFinite, outputNonFinite;
};

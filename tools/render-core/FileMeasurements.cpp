/*
 * Measures one file's input and output side by side, block by block: levels, non-finite samples
 * and loudness for each. create builds both loudness meters and returns null when either cannot be
 * made. restartOutput lets a further pass measure the output afresh while the input's figures
 * stay.
 */
#include "FileMeasurements.h"

std::unique_ptr<FileMeasurements> FileMeasurements::create (int channels, double sampleRate)
{
    auto input = LoudnessMeter::create (channels, sampleRate);
    auto output = LoudnessMeter::create (channels, sampleRate);

    // If either meter is missing, no object is made and the caller gets an empty pointer.
    if (input == nullptr || output == nullptr)
        return {};

    return std::unique_ptr<FileMeasurements> (new FileMeasurements (channels, sampleRate, std::move (input), std::move (output)));
}

FileMeasurements::FileMeasurements (int channelsToMeasure,
                                    double rate,
                                    std::unique_ptr<LoudnessMeter> input,
                                    std::unique_ptr<LoudnessMeter> output)
    : channels (channelsToMeasure)
    , sampleRate (rate)
    , levels (rate)
    , inputLoudness (std::move (input))
    , outputLoudness (std::move (output))
{
}

void FileMeasurements::add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int numSamples)
{
    addInput (input, numSamples);
    addOutput (output, numSamples);
}

void FileMeasurements::addInput (const juce::AudioBuffer<float>& input, int numSamples)
{
    levels.addInput (input, channels, numSamples);
    inputNonFinite.add (input, channels, numSamples);
    inputLoudness->add (input, numSamples);
}

void FileMeasurements::addOutput (const juce::AudioBuffer<float>& output, int numSamples)
{
    levels.addOutput (output, channels, numSamples);
    outputNonFinite.add (output, channels, numSamples);
    outputLoudness->add (output, numSamples);
}

void FileMeasurements::finishInput() { inputLoudness->finish(); }

void FileMeasurements::finishOutput() { outputLoudness->finish(); }

bool FileMeasurements::restartOutput()
{
    // The new meter is made before anything is reset, so when it fails the earlier output figures
    // stay whole and false is returned.
    auto fresh = LoudnessMeter::create (channels, sampleRate);

    if (fresh == nullptr)
        return false;

    outputLoudness = std::move (fresh);
    outputNonFinite = {};
    levels.restartOutput();
    return true;
}

// Only the levels finish here; each loudness meter finishes through its own call.
void FileMeasurements::finish() { levels.finish(); }

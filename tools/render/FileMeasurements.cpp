/*
 * Builds and feeds one file's measurements. create() makes a loudness meter for the input and one
 * for the output and returns nullptr if either cannot be made. add() passes each matching stretch
 * of input and output to the level statistics, the two non-finite counters and both meters.
 * finish() then closes the trailing partial hop in the level statistics and both meters.
 */
#include "FileMeasurements.h"

std::unique_ptr<FileMeasurements> FileMeasurements::create (int channels, double sampleRate)
{
    auto input = LoudnessMeter::create (channels, sampleRate);
    auto output = LoudnessMeter::create (channels, sampleRate);

    // Both meters share one layout and rate, so a measurement set is only made when both sides can
    // be measured.
    if (input == nullptr || output == nullptr)
        return {};

    return std::unique_ptr<FileMeasurements> (new FileMeasurements (channels, sampleRate, std::move (input), std::move (output)));
}

FileMeasurements::FileMeasurements (int channelsToMeasure,
                                    double sampleRate,
                                    std::unique_ptr<LoudnessMeter> input,
                                    std::unique_ptr<LoudnessMeter> output)
    : channels (channelsToMeasure)
    , levels (sampleRate)
    , inputLoudness (std::move (input))
    , outputLoudness (std::move (output))
{
}

void FileMeasurements::add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int numSamples)
{
    levels.add (input, output, channels, numSamples);
    inputNonFinite.add (input, channels, numSamples);
    outputNonFinite.add (output, channels, numSamples);
    inputLoudness->add (input, numSamples);
    outputLoudness->add (output, numSamples);
}

void FileMeasurements::finish()
{
    levels.finish();
    inputLoudness->finish();
    outputLoudness->finish();
}

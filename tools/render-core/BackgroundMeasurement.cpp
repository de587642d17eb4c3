/*
 * Copies matching input and output blocks into fixed-length chunk buffers, and when a chunk is
 * full (or finish() is called) swaps it with a second buffer pair and runs the measure callback on
 * that pair in a std::async task, so the next chunk fills while the last one is measured. wait()
 * joins the single outstanding task before each swap and in finish() and the destructor, which
 * keeps at most one measurement running and keeps chunks measured in order. If no thread can be
 * started, the chunk is measured on the calling thread instead.
 */
#include "BackgroundMeasurement.h"

BackgroundMeasurement::BackgroundMeasurement (int channelsToCopy, bool measuresInput, int length, Measure measureToRun)
    : channels (channelsToCopy)
    , chunkLength (length)
    , withInput (measuresInput)
    , measure (std::move (measureToRun))
    , fillingInput (measuresInput ? channelsToCopy : 0, length)
    , fillingOutput (channelsToCopy, length)
    , measuredInput (measuresInput ? channelsToCopy : 0, length)
    , measuredOutput (channelsToCopy, length)
{
}

BackgroundMeasurement::~BackgroundMeasurement() { wait(); }

void BackgroundMeasurement::add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int numSamples)
{
    for (int start = 0; start < numSamples;)
    {
        // Each pass copies only what still fits in the current chunk: with chunkLength 4096,
        // filled 4000 and numSamples 512, 96 frames go in now, the chunk is handed over, and the
        // remaining 416 start the next one.
        const int length = juce::jmin (numSamples - start, chunkLength - filled);

        for (int channel = 0; channel < channels; ++channel)
        {
            if (withInput)
                fillingInput.copyFrom (channel, filled, input, channel, start, length);

            fillingOutput.copyFrom (channel, filled, output, channel, start, length);
        }

        start += length;

        if ((filled += length) == chunkLength)
            handOver();
    }
}

void BackgroundMeasurement::finish()
{
    if (filled > 0)
        handOver();

    wait();
}

void BackgroundMeasurement::handOver()
{
    // Must come before the swaps: the previous task still reads measuredInput and measuredOutput,
    // and swapping first would replace them under it.
    wait();
    std::swap (fillingInput, measuredInput);
    std::swap (fillingOutput, measuredOutput);
    const int length = filled;
    filled = 0;
    try
    {
        // length is captured by value because filled has just been reset to 0 for the next chunk.
        running = std::async (std::launch::async, [this, length] { measure (measuredInput, measuredOutput, length); });
    }
    catch (const std::system_error&)
    {
        measure (measuredInput, measuredOutput, length); // no thread to be had: measured here
    }
}

void BackgroundMeasurement::wait()
{
    if (running.valid())
        running.get();
}

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <future>
#include <system_error>

/**
    Measures a stream of matching input and output blocks on a thread of its own, so that
    measuring overlaps reading, processing and writing: blocks are gathered into chunks, and
    each chunk is measured, in order, while the next one fills. The measurement must touch
    nothing the caller uses until finish() has returned. Shortens the wall time of a render
    where a second core is free; the work done is the same.
*/
class BackgroundMeasurement
{
public:
    using Measure = std::function<void (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int numSamples)>;

    /** withInput false: only the output is measured, and the input passed to `measure` is empty. */
    BackgroundMeasurement (int channels, bool withInput, int chunkLength, Measure measure);

    /** Waits for the chunk being measured; what was added since is not measured. */
    ~BackgroundMeasurement();

    /** Copies the first `channels` channels of each; the buffers may be reused at once. */
    void add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int numSamples);

    /** Measures everything added and returns once it is done. */
    void finish();

private:
    void handOver();
    void wait();

    const int channels, chunkLength;
    const bool withInput;
    const Measure measure;
    juce::AudioBuffer<float> fillingInput, fillingOutput, measuredInput, measuredOutput;
    int filled = 0;
    std::future<void> running;
};

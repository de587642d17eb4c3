/*
 * Checks that BackgroundMeasurement passes every sample given to add() to its callback exactly
 * once, in order, on a thread other than the caller's, and that finish() returns only after all of
 * them have been handled. The callback appends what it sees to vectors kept for each channel. The
 * feeding loop sends blocks of changing size copied from two ramps and clears each block straight
 * after handing it over, so the measurement has to keep its own copy. The run is repeated with the
 * input passed on and without it.
 */
#include "BackgroundMeasurement.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// Every sample has a distinct value, offset + channel * length + i, so a lost, repeated or
// reordered sample changes the sequence; the 0.5 output offset keeps input and output apart.
juce::AudioBuffer<float> ramp (int channels, int length, float offset)
{
    juce::AudioBuffer<float> buffer (channels, length);

    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < length; ++i)
            buffer.setSample (channel, i, offset + (float) (channel * length + i));

    return buffer;
}
} // namespace

// Whatever the blocks and the chunks, the measurement sees every sample once, in order, on a
// thread of its own, and all of it has been seen when finish() returns.
TEST (BackgroundMeasurement, MeasuresEverySampleInOrderOnAnotherThread)
{
    const auto input = ramp (2, 10000, 0.0f), output = ramp (2, 10000, 0.5f);

    // Without input, only the output is recorded and compared; the callback's input buffer is not
    // read.
    for (const bool withInput : { true, false })
    {
        std::vector<std::vector<float>> seenInput (2), seenOutput (2);
        std::thread::id measuredOn;
        BackgroundMeasurement background (2,
                                          withInput,
                                          777,
                                          [&] (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int numSamples)
                                          {
                                              // Written on the measuring thread and read only
                                              // after finish(), which must wait for every callback
                                              // to return.
                                              measuredOn = std::this_thread::get_id();

                                              for (int channel = 0; channel < 2; ++channel)
                                              {
                                                  if (withInput)
                                                      seenInput[(size_t) channel].insert (seenInput[(size_t) channel].end(),
                                                                                          in.getReadPointer (channel),
                                                                                          in.getReadPointer (channel) + numSamples);

                                                  seenOutput[(size_t) channel].insert (seenOutput[(size_t) channel].end(),
                                                                                       out.getReadPointer (channel),
                                                                                       out.getReadPointer (channel) + numSamples);
                                              }
                                          });

        // Block sizes follow 1, 4, 13, 40, 121, 364, then 1092 % 1001 + 1 = 92, and so on, always
        // between 1 and 1001.
        for (int start = 0, block = 1; start < input.getNumSamples(); start += block, block = block * 3 % 1001 + 1)
        {
            // The last block is cut short to the samples that remain.
            const int length = std::min (block, input.getNumSamples() - start);
            juce::AudioBuffer<float> in (2, length), out (2, length);

            for (int channel = 0; channel < 2; ++channel)
            {
                in.copyFrom (channel, 0, input, channel, start, length);
                out.copyFrom (channel, 0, output, channel, start, length);
            }

            background.add (in, out, length);
            in.clear(); // the caller may reuse its buffers at once
            out.clear();
        }

        // The seen vectors are compared only after finish(), once the measuring thread has handled
        // everything given to it.
        background.finish();
        EXPECT_NE (measuredOn, std::this_thread::get_id());

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto* expectedOutput = output.getReadPointer (channel);
            EXPECT_EQ (seenOutput[(size_t) channel], std::vector<float> (expectedOutput, expectedOutput + output.getNumSamples()));

            if (withInput)
            {
                const auto* expectedInput = input.getReadPointer (channel);
                EXPECT_EQ (seenInput[(size_t) channel], std::vector<float> (expectedInput, expectedInput + input.getNumSamples()));
            }
        }
    }
}

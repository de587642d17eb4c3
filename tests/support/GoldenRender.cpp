/*
 * Keeps a pinned render as a raw file of native float bytes with no header: channel 0's samples,
 * then channel 1's. store writes that layout. storedRenderFor reads it back only when its size is
 * exactly two channels of the output's length. The two checks compare output against it, one
 * within a relative tolerance and the other bit for bit.
 */
#include "GoldenRender.h"

#include "SpeechBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
juce::File storedRender() { return juce::File (KALVOREN_TEST_DATA_DIR).getChildFile ("golden-render-48k-stereo.f32"); }

size_t bytesPerChannel (const juce::AudioBuffer<float>& buffer) { return sizeof (float) * (size_t) buffer.getNumSamples(); }

/** The stored render, or an empty block where it is missing or does not fit output. */
juce::MemoryBlock storedRenderFor (const juce::AudioBuffer<float>& output)
{
    juce::MemoryBlock stored;

    // A missing file and a file of another length both give an empty block; for 36000 frames the
    // file must be 2 × 4 × 36000 = 288000 bytes.
    if (! storedRender().loadFileAsData (stored) || stored.getSize() != 2 * bytesPerChannel (output))
        return {};

    return stored;
}
} // namespace

juce::AudioBuffer<float> GoldenRender::input()
{
    auto buffer = speechBuffer (4, sampleRate, 0.75);

    // Channels 2 and 3, the side-chain pair, get a gain of 3, about 9.5 dB above the main pair.
    for (int channel = 2; channel < 4; ++channel)
        buffer.applyGain (channel, 0, buffer.getNumSamples(), 3.0f);

    return buffer;
}

bool GoldenRender::regenerationRequested()
{
    return juce::SystemStats::getEnvironmentVariable ("KALVOREN_REGENERATE_GOLDEN", {}).isNotEmpty();
}

void GoldenRender::store (const juce::AudioBuffer<float>& output)
{
    juce::MemoryBlock render;
    render.append (output.getReadPointer (0), bytesPerChannel (output));
    render.append (output.getReadPointer (1), bytesPerChannel (output));
    EXPECT_TRUE (storedRender().replaceWithData (render.getData(), render.getSize()));
}

void GoldenRender::expectMatchesStored (const juce::AudioBuffer<float>& output)
{
    const auto stored = storedRenderFor (output);
    // The assertion ends the test here, so the loop never reads an empty block.
    ASSERT_FALSE (stored.isEmpty()) << "no stored render of " << output.getNumSamples() << " frames";

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* expected = static_cast<const float*> (stored.getData()) + channel * output.getNumSamples();

        // The tolerance is 1e-6 of the expected value but never less than 1e-6: 0.5 allows 1e-6,
        // 2.0 allows 2e-6.
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (channel, i), expected[i], 1e-6f * std::max (1.0f, std::abs (expected[i])))
                << "channel " << channel << " sample " << i;
    }
}

int GoldenRender::samplesDifferingFromStored (const juce::AudioBuffer<float>& output)
{
    const auto stored = storedRenderFor (output);

    if (stored.isEmpty())
        return -1;

    int differing = 0;

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* expected = static_cast<const char*> (stored.getData()) + (size_t) channel * bytesPerChannel (output);

        // memcmp compares bit patterns, so 0.0 against -0.0 counts as differing.
        for (int i = 0; i < output.getNumSamples(); ++i)
            if (std::memcmp (output.getReadPointer (channel, i), expected + (size_t) i * sizeof (float), sizeof (float)) != 0)
                ++differing;
    }

    return differing;
}

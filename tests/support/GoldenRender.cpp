#include "GoldenRender.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

namespace
{
juce::File storedRender()
{
    return juce::File (KALVOREN_TEST_DATA_DIR).getChildFile ("golden-render-48k-stereo.f32");
}

size_t bytesPerChannel (const juce::AudioBuffer<float>& buffer)
{
    return sizeof (float) * (size_t) buffer.getNumSamples();
}
} // namespace

juce::AudioBuffer<float> GoldenRender::input()
{
    constexpr double seconds = 0.75;
    const auto length = (int) (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (4, length);

    for (int channel = 0; channel < 4; ++channel)
    {
        const auto signal = TestSignals::speechLike (sampleRate, seconds, (std::uint32_t) channel + 11);

        for (int i = 0; i < length; ++i)
            buffer.setSample (channel, i, (float) signal[(size_t) i]);
    }

    for (int channel = 2; channel < 4; ++channel)
        buffer.applyGain (channel, 0, length, 3.0f);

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
    juce::MemoryBlock stored;
    ASSERT_TRUE (storedRender().loadFileAsData (stored));
    ASSERT_EQ (stored.getSize(), 2 * bytesPerChannel (output));

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* expected = static_cast<const float*> (stored.getData()) + channel * output.getNumSamples();

        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (channel, i), expected[i], 1e-6f * std::max (1.0f, std::abs (expected[i]))) << "channel " << channel << " sample " << i;
    }
}

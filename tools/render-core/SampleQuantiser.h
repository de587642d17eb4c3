#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

/**
    Fixed-point output, rounded to the nearest step of its bit depth by the tool itself, so
    what is measured is exactly what the file holds; JUCE's own float conversion truncates
    and can land one step further from zero on negative values. Values beyond full scale
    clip to the largest step.
*/
class SampleQuantiser
{
public:
    /** bitDepth 16 or 24; 32 means float output, which passes unchanged. */
    explicit SampleQuantiser (int bitDepth);

    bool isFixedPoint() const noexcept { return steps > 0.0f; }

    /** Rounds the buffer's channels to the steps the file will hold. */
    void quantise (juce::AudioBuffer<float>& buffer, int channels, int numSamples) const noexcept;

    /** Writes quantised samples through the writer's 32-bit integer path, so they arrive unchanged. */
    bool write (juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& quantised, int channels, int numSamples);

private:
    float steps = 0.0f; // steps per unit of full scale
    int shift = 0;
    std::vector<std::vector<int>> integers;
};

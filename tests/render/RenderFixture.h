#pragma once

#include "support/ToolProcess.h"
#include "support/SpeechBuffer.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

/** A scratch folder with helpers to make, read and compare the audio files the tool works on. */
class RenderFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    ToolProcess::Result render (const juce::StringArray& arguments) const;

    /** Speech-like material, each channel its own, with passages spanning about 30 dB. */
    static juce::AudioBuffer<float> speech (int channels, double sampleRate, double seconds, std::uint32_t seed)
    {
        return speechBuffer (channels, sampleRate, seconds, seed);
    }

    static void write (const juce::File&, const juce::AudioBuffer<float>&, double sampleRate, int bitDepth);
    static juce::AudioBuffer<float> read (const juce::File&, double* sampleRate = nullptr, int* bitDepth = nullptr);

    /** Files in the folder, hidden ones included, by name. */
    juce::StringArray listFolder() const;

    juce::File folder;
};

#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/**
    How many frames an audio file really holds. A recorder that stops before finishing the
    file leaves a data size in the header (often 0xFFFFFFFF) that the bytes do not back, and
    JUCE's readers return silence past the end while reporting success; for uncompressed WAV
    and AIFF the header's count is clamped to the bytes present.
*/
struct AudioFileLength
{
    static juce::int64 framesPresent (juce::AudioFormatManager& formats, const juce::File& file, const juce::AudioFormatReader& reader);
};

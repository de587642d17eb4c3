#include "AudioFileLength.h"

juce::int64
    AudioFileLength::framesPresent (juce::AudioFormatManager& formats, const juce::File& file, const juce::AudioFormatReader& reader)
{
    // The format that read the file, whatever its name says (a pipe's copy has no extension).
    juce::AudioFormat* format = nullptr;

    for (int index = 0; index < formats.getNumKnownFormats() && format == nullptr; ++index)
        if (formats.getKnownFormat (index)->getFormatName() == reader.getFormatName())
            format = formats.getKnownFormat (index);

    if (format == nullptr)
        return reader.lengthInSamples;

    // The memory map of the header's range is clipped to the file's size, and the section it
    // reports is the whole frames inside it. Compressed formats have no such map.
    const std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format->createMemoryMappedReader (file));

    if (mapped == nullptr || ! mapped->mapEntireFile())
        return reader.lengthInSamples;

    return juce::jmin (reader.lengthInSamples, mapped->getMappedSection().getEnd());
}

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "KalvorenAaxInterface.h"

/** The stem formats hosts know, in their order, and the framework's channel set for each. */
namespace AaxStemFormats
{
struct Entry
{
    int32_t stemFormat;
    juce::AudioChannelSet channels;
};

/** Every format a component may be described with, lowest index first. */
const std::vector<Entry>& all();

/** The channel set of a stem format; disabled when the format is none or unknown. */
juce::AudioChannelSet channelSetFor (int32_t stemFormat);

/** The stem format of a channel set; kvAaxStemNone when there is none. */
int32_t stemFormatFor (const juce::AudioChannelSet& channels);

/** Whether the host offers a format: what it says, or formats up to index 12 when it says nothing. */
bool hostSupports (int32_t stemFormat, const KvAaxStemFormatSupport* support);
} // namespace AaxStemFormats

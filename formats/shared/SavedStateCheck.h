#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>

/** Whether the processor takes the block as a saved state of its own: one that passes the
    reader it applies, under the root element of the states it saves. Anything else it leaves
    unapplied, and a host must not be told such a state loaded. */
bool isSavedStateOf (juce::AudioProcessor&, const void* data, std::size_t size);

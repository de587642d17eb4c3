#pragma once

#include <juce_core/juce_core.h>

#include "KalvorenAaxInterface.h"

#include <vector>

/**
    The "elck" chunk, which holds every host-visible value: a little-endian count, then for
    each parameter its ID's length (one byte), the ID's bytes and its normalised value as a
    little-endian 64-bit float.
*/
class AaxParameterChunk
{
public:
    struct Entry
    {
        juce::String id;
        double value = 0.0;

        bool operator== (const Entry& other) const { return id == other.id && value == other.value; }
    };

    /** The longest ID, in UTF-8 bytes, that the one-byte length can state. */
    static constexpr size_t longestId = 255;

    /** The chunk's bytes for the entries, in their order. Every ID must fit longestId. */
    static juce::MemoryBlock write (const std::vector<Entry>&);

    /** Reads a whole chunk into entries. A chunk that is cut short, runs on past its last
        entry, states an impossible count or holds a value that is not finite is refused with
        the result a host is given for it, and nothing is read.
    */
    static KvAaxResult read (const void* data, uint32_t size, std::vector<Entry>& entries);

    /** More entries than any plug-in has: a count beyond it marks a damaged chunk. */
    static constexpr int largestCount = 4096;
};

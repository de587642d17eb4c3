/*
 * Encodes and decodes the parameter chunk. write lays out a count followed by one length-prefixed
 * ID and value per entry, and read checks every length against the bytes left before taking them.
 * read fills the caller's vector only once the whole chunk has parsed.
 */
#include "AaxParameterChunk.h"

#include <cmath>
#include <string>

juce::MemoryBlock AaxParameterChunk::write (const std::vector<Entry>& entries)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) entries.size());

    for (const auto& entry : entries)
    {
        const auto id = entry.id.toStdString();
        jassert (id.size() <= longestId);
        // For one entry with ID gain and value 0.5, the chunk is 4 + 1 + 4 + 8 = 17 bytes.
        out.writeByte ((char) id.size());
        out.write (id.data(), id.size());
        out.writeDouble (entry.value);
    }

    out.flush();
    return block;
}

KvAaxResult AaxParameterChunk::read (const void* data, uint32_t size, std::vector<Entry>& entries)
{
    if (size < 4 || data == nullptr)
        return kvAaxErrorIncorrectChunkSize;

    juce::MemoryInputStream in (data, size, false);
    const auto count = in.readInt();

    // A negative count, or one above largestCount, is refused before anything is allocated.
    if (count < 0 || count > largestCount)
        return kvAaxErrorInvalidArgument;

    std::vector<Entry> found;

    for (int entry = 0; entry < count; ++entry)
    {
        if (in.getNumBytesRemaining() < 1)
            return kvAaxErrorIncorrectChunkSize;

        const auto idLength = (size_t) (uint8_t) in.readByte();

        // The ID bytes and the 8-byte value must both be present before either is read.
        if (in.getNumBytesRemaining() < (juce::int64) idLength + 8)
            return kvAaxErrorIncorrectChunkSize;

        std::string id (idLength, '\0');
        in.read (id.data(), (int) idLength);
        const auto value = in.readDouble();

        if (! std::isfinite (value))
            return kvAaxErrorInvalidArgument;

        found.push_back ({ juce::String::fromUTF8 (id.data(), (int) idLength), value });
    }

    // Bytes left over after the last entry mark the chunk as damaged too.
    if (in.getNumBytesRemaining() != 0)
        return kvAaxErrorIncorrectChunkSize;

    entries = std::move (found);
    return kvAaxOk;
}

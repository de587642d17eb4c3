/*
 * Tests AaxParameterChunk, which turns a list of ID and value entries into bytes and back. The
 * layout is a little-endian 32-bit count, then for each entry a one-byte ID length, the ID bytes
 * and an eight-byte little-endian double. The tests check that exact layout, round trips of
 * awkward entries, and a set of damaged chunks. Every damaged chunk is refused with a specific
 * error and leaves the output list untouched.
 */
#include <gtest/gtest.h>

#include "AaxParameterChunk.h"

#include <cstring>
#include <limits>

namespace
{
using Entries = std::vector<AaxParameterChunk::Entry>;

// Each int becomes one byte, so a list can be written out as the exact bytes of a chunk.
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;

    for (const int value : values)
        block.append (&value, 1); // the low byte: the machines that run the suite are little-endian

    return block;
}

/** A chunk of one entry "ab" = 0.5, whose parts the damaged cases cut or change. */
const juce::MemoryBlock oneEntry = bytes ({ 1, 0, 0, 0, 2, 'a', 'b', 0, 0, 0, 0, 0, 0, 0xe0, 0x3f });

// The value starts at byte 7, after the four count bytes, the length byte and the two ID bytes.
juce::MemoryBlock withDouble (double value)
{
    auto block = oneEntry;
    const auto little = juce::ByteOrder::swapIfBigEndian (*reinterpret_cast<const juce::uint64*> (&value));
    std::memcpy (static_cast<char*> (block.getData()) + 7, &little, 8);
    return block;
}
} // namespace

TEST (AaxParameterChunk, LaysOutCountThenLengthIdAndValueLittleEndian)
{
    EXPECT_EQ (AaxParameterChunk::write ({ { "ab", 0.5 } }), oneEntry);
    // An empty list is only a zero count.
    EXPECT_EQ (AaxParameterChunk::write ({}), bytes ({ 0, 0, 0, 0 }));
}

TEST (AaxParameterChunk, ReadsBackWhatItWrites)
{
    const Entries cases[] = {
        {},
        { { "dbEnable", 1.0 },
          { "dbMain", 0.25 },
          { "dbSense", 0.0 },
          { "dbAmount", 0.75 },
          { "dbSideChain", 0.125 },
          { "MasterBypass", 0.0 } },
        { { "", 0.5 }, { juce::String::repeatedString ("x", (int) AaxParameterChunk::longestId), 1.0e-310 } },
        { { juce::CharPointer_UTF8 ("gr\xc3\xbc\xc3\x9f"), -2.0 },
          { "dbMain", 7.5 },
          { "dbMain", 0.5 } }, // any ID text, any finite value, repeats kept
    };

    for (const auto& entries : cases)
    {
        SCOPED_TRACE (entries.size());
        const auto chunk = AaxParameterChunk::write (entries);
        // read starts non-empty, so matching entries shows that read replaces the list rather than
        // appending to it.
        Entries read { { "left over", 1.0 } };

        ASSERT_EQ (AaxParameterChunk::read (chunk.getData(), (uint32_t) chunk.getSize(), read), kvAaxOk);
        EXPECT_EQ (read, entries);
    }
}

TEST (AaxParameterChunk, DamagedChunksAreRefusedAndReadNothing)
{
    const auto truncated = [] (size_t size)
    {
        juce::MemoryBlock block (oneEntry.getData(), size);
        return block;
    };
    auto trailing = oneEntry;
    trailing.append ("!", 1);

    const struct
    {
        const char* name;
        juce::MemoryBlock chunk;
        KvAaxResult expected;
    } cases[] = {
        { "empty", {}, kvAaxErrorIncorrectChunkSize },
        { "shorter than the count", truncated (3), kvAaxErrorIncorrectChunkSize },
        { "no ID length", truncated (4), kvAaxErrorIncorrectChunkSize },
        { "cut in the ID", truncated (6), kvAaxErrorIncorrectChunkSize },
        { "cut in the value", truncated (14), kvAaxErrorIncorrectChunkSize },
        { "a byte after the last entry", trailing, kvAaxErrorIncorrectChunkSize },
        { "negative count", bytes ({ 0xff, 0xff, 0xff, 0xff }), kvAaxErrorInvalidArgument },
        { "count beyond any plug-in", bytes ({ 0x01, 0x10, 0, 0 }), kvAaxErrorInvalidArgument },
        { "count of two, one entry", bytes ({ 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }), kvAaxErrorIncorrectChunkSize },
        { "NaN", withDouble (std::numeric_limits<double>::quiet_NaN()), kvAaxErrorInvalidArgument },
        { "infinity", withDouble (-std::numeric_limits<double>::infinity()), kvAaxErrorInvalidArgument },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const Entries before { { "kept", 0.5 } };
        auto read = before;

        EXPECT_EQ (AaxParameterChunk::read (c.chunk.getData(), (uint32_t) c.chunk.getSize(), read), c.expected);
        EXPECT_EQ (read, before);
    }
}

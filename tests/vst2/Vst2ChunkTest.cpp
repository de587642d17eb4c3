/*
 * Checks that the VST2 chunk calls carry the processor's saved state. SetUp opens an instance,
 * sets all five parameters and records the resulting chunk and values, which each test compares
 * against. The tests check that the chunk matches the bytes of a separately built processor and
 * restores into another instance, with one automation notice per parameter. They also check that
 * malformed, hostile or truncated chunks leave both values and chunk untouched.
 */
#include <gtest/gtest.h>

#include "Vst2TestHost.h"
#include "processor/KalvorenAudioProcessor.h"
#include "support/HostileXml.h"

#include <array>
#include <cstring>
#include <vector>

namespace
{
using Bytes = std::vector<char>;

// Takes the bytes by value so callers can pass temporaries. The tests send index 0 and 1 and
// expect the same handling from both.
void setChunk (Vst2TestHost& host, Bytes bytes, int index = 0)
{
    host.dispatch (Vst2::effSetChunk, index, (Vst2::VstIntPtr) bytes.size(), bytes.data());
}

class Vst2Chunk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (host.create(), nullptr);
        host.dispatch (Vst2::effOpen);

        // These values, not the defaults, are the state every later check expects to survive.
        host.setParameterValues ({ 0.0f, 0.321f, 0.7f, 0.25f, 0.9f });

        saved = host.chunk();
        values = host.parameterValues();
    }

    /** Another instance's state, so that a wrongly accepted block would show. */
    static Bytes defaultsOfAnotherInstance()
    {
        Vst2TestHost other;
        EXPECT_NE (other.create(), nullptr);
        return other.chunk();
    }

    Vst2TestHost host;
    // The custom state as saved, and its parameter values.
    Bytes saved;
    Vst2TestHost::Values values {};
};
} // namespace

TEST_F (Vst2Chunk, ChunkIsTheProcessorsSavedStateByteForByte)
{
    KalvorenAudioProcessor processor;

    // Copies the plug-in's five values into a fresh processor, so its getStateInformation should
    // give the same bytes as the chunk.
    for (int i = 0; i < 5; ++i)
        processor.getParameters()[i]->setValueNotifyingHost (host.effect()->getParameter (host.effect(), i));

    juce::MemoryBlock expected;
    processor.getStateInformation (expected);
    const Bytes expectedBytes (static_cast<const char*> (expected.getData()),
                               static_cast<const char*> (expected.getData()) + expected.getSize());

    EXPECT_EQ (host.chunk (0), expectedBytes);
    EXPECT_EQ (host.chunk (1), expectedBytes);
    // A four-byte prefix and a four-byte length field, which the garbage test edits, come before
    // any data.
    ASSERT_GE (expectedBytes.size(), 9u);
    EXPECT_EQ (std::memcmp (expectedBytes.data(), "VC2!", 4), 0);
}

TEST_F (Vst2Chunk, ChunkRestoresAnotherInstanceAndNotifiesTheHostOfEveryParameter)
{
    for (int index : { 0, 1 })
    {
        Vst2TestHost other;
        ASSERT_NE (other.create(), nullptr);
        setChunk (other, saved, index);
        EXPECT_EQ (other.parameterValues(), values) << "index " << index;
        // One notice per parameter, the last for index 4.
        EXPECT_EQ (other.automations, 5);
        EXPECT_EQ (other.lastAutomatedIndex, 4);
        EXPECT_EQ (other.chunk(), saved);
    }
}

TEST_F (Vst2Chunk, ReadingAndWritingTheSameChunkChangesNothing)
{
    const auto before = host.parameterValues();
    setChunk (host, host.chunk());
    EXPECT_EQ (host.parameterValues(), before);
}

TEST_F (Vst2Chunk, GarbageChunksLeaveTheStateAlone)
{
    // Another instance's defaults differ from the fixture's values, so any block whose data were
    // accepted would show in the values.
    const auto defaults = defaultsOfAnotherInstance();
    ASSERT_FALSE (defaults.empty());

    auto wrongMagic = defaults;
    wrongMagic[0] = 'X';
    auto zeroLength = defaults;
    // Bytes 4 to 7 hold the length field. All zero gives 0, and all 0xff gives -1 as a signed
    // 32-bit value.
    std::memset (zeroLength.data() + 4, 0, 4);
    auto negativeLength = defaults;
    std::memset (negativeLength.data() + 4, 0xff, 4);
    auto otherTag = defaults;
    // Changes the first character of the tag, so the XML's root no longer matches while the header
    // stays valid.
    const auto tag = std::string (otherTag.begin(), otherTag.end()).find ("MYPLUGINSETTINGS");
    ASSERT_NE (tag, std::string::npos);
    otherTag[tag] = 'X';

    juce::Random random (42);
    Bytes noise (4096);

    for (auto& byte : noise)
        byte = (char) random.nextInt (256);

    auto noiseWithHeader = noise;
    // Keeps a valid eight-byte prefix and length, so the check of the data behind the header is
    // what must refuse it.
    std::memcpy (noiseWithHeader.data(), defaults.data(), 8);

    const std::pair<const char*, Bytes> garbage[] = { { "wrong magic", wrongMagic },
                                                      { "zero length", zeroLength },
                                                      { "negative length", negativeLength },
                                                      { "other tag", otherTag },
                                                      { "noise", noise },
                                                      { "noise after a valid header", noiseWithHeader } };

    for (const auto& [what, bytes] : garbage)
    {
        // Each block is sent at both indices. The assertion stops at the first one that is
        // accepted.
        setChunk (host, bytes);
        setChunk (host, bytes, 1);
        ASSERT_EQ (host.parameterValues(), values) << what;
    }

    // A size of zero or below, or no data, is refused before anything is read.
    host.dispatch (Vst2::effSetChunk, 0, 0, const_cast<char*> (defaults.data()));
    host.dispatch (Vst2::effSetChunk, 0, -5, const_cast<char*> (defaults.data()));
    host.dispatch (Vst2::effSetChunk, 0, 100, nullptr);
    EXPECT_EQ (host.parameterValues(), values);
    EXPECT_EQ (host.chunk(), saved);
}

// A chunk whose XML defines an entity by itself once crashed the host with a stack overflow.
TEST_F (Vst2Chunk, ChunksThatDeclareEntitiesOrHoldInstructionsLeaveTheStateAlone)
{
    for (const auto& c : HostileXml::savedStates)
    {
        // Wraps each hostile text in the same envelope as a saved state, so it passes the header
        // checks and reaches the XML parser.
        const auto block = savedStateEnvelope (c.text);
        const auto* bytes = static_cast<const char*> (block.getData());
        setChunk (host, Bytes (bytes, bytes + block.getSize()));
        ASSERT_EQ (host.parameterValues(), values) << c.description;
    }

    EXPECT_EQ (host.chunk(), saved);
}

TEST_F (Vst2Chunk, TruncatedChunksLeaveTheStateAlone)
{
    const auto defaults = defaultsOfAnotherInstance();
    ASSERT_FALSE (defaults.empty());

    // Only the final zero byte may go: without it the text is still complete.
    for (size_t length = 0; length + 1 < defaults.size(); ++length)
    {
        // Lengths run from 0 to two bytes short of the full size; for a 100-byte chunk, that is 0
        // to 98.
        setChunk (host, Bytes (defaults.begin(), defaults.begin() + (long) length));
        EXPECT_EQ (host.parameterValues(), values) << "truncated to " << length << " of " << defaults.size() << " bytes";
        // Restores the fixture's state after each length, so a partly accepted block cannot hide
        // behind the next one.
        setChunk (host, saved);
    }
}

/*
 * Tests the chunk calls of an instance's parameters object as a host makes them through
 * AaxTestHost. It covers the two chunk IDs, the refusal of unknown IDs, and the state chunk
 * matching the processor's own saved state byte for byte. It also covers restoring from either
 * chunk, refusing damaged chunks without changing any value, and the size-then-data request pair.
 * Each test gets a fresh host with one source instance, and setCustomValues moves all five
 * processor parameters off their defaults so a round trip shows which values travelled. The last
 * two tests show that a data request returns the bytes its own thread's preceding size request
 * saw, even if values change in between.
 */
#include <gtest/gtest.h>

#include "AaxTestHost.h"
#include "processor/KalvorenAudioProcessor.h"

#include <future>
#include <thread>

namespace
{
// Kept in the processor's parameter order, because StateChunkIsTheSavedStateByteForByte pairs
// processorIds[i] with getParameters()[i].
const char* const processorIds[] = { "dbEnable", "dbMain", "dbSense", "dbAmount", "dbSideChain" };

class AaxChunks : public ::testing::Test
{
protected:
    AaxTestHost host;
    // Declared after host so it is initialised after it; the reference points into objects the
    // host owns.
    AaxTestHost::Instance& source = host.createInstance();

    void setCustomValues (AaxTestHost::Instance& instance)
    {
        // Each value differs from its parameter's default and is exact in binary, so the tests can
        // compare doubles with EXPECT_EQ and through float casts.
        const double values[] = { 0.0, 0.25, 0.75, 0.5, 0.125 };

        // An ASSERT failing here returns only from this helper, and the calling test carries on.
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ (instance.set (processorIds[i], values[i]), kvAaxOk);
    }

    std::vector<double> processorValues (const AaxTestHost::Instance& instance) const
    {
        std::vector<double> values;

        for (const auto* id : processorIds)
            values.push_back (instance.value (id));

        return values;
    }
};
} // namespace

TEST_F (AaxChunks, OffersTwoChunksByIndex)
{
    auto& plugin = *source.parameters;
    int32_t count = 0;
    ASSERT_EQ (plugin.countChunks (&count), kvAaxOk);
    EXPECT_EQ (count, 2);

    uint32_t id = 99;
    EXPECT_EQ (plugin.chunkIdAt (0, &id), kvAaxOk);
    EXPECT_EQ (id, 0x656C636Bu);
    EXPECT_EQ (plugin.chunkIdAt (1, &id), kvAaxOk);
    EXPECT_EQ (id, 0x6A756365u);

    // The output starts at 99, so a refused index that left it alone would fail the check that it
    // is zeroed.
    for (int32_t bad : { 2, -1, 1000 })
    {
        id = 99;
        EXPECT_EQ (plugin.chunkIdAt (bad, &id), kvAaxErrorInvalidChunkIndex);
        EXPECT_EQ (id, 0u);
    }
}

TEST_F (AaxChunks, UnknownChunkIdsAreRefused)
{
    setCustomValues (source);
    const auto before = processorValues (source);
    auto& plugin = *source.parameters;
    uint8_t bytes[64] = {};
    uint32_t size = 0, written = 0;

    // Zero, all ones, and one more than the first valid ID (differing only in its last byte) must
    // all miss exactly.
    for (uint32_t bad : { 0u, 0x4A554345u /* JUCE */, 0x656C636Cu, 0xFFFFFFFFu })
    {
        EXPECT_EQ (plugin.chunkSize (bad, &size), kvAaxErrorInvalidChunkId);
        EXPECT_EQ (plugin.readChunk (bad, bytes, sizeof (bytes), &written), kvAaxErrorInvalidChunkId);
        EXPECT_EQ (plugin.writeChunk (bad, bytes, sizeof (bytes)), kvAaxErrorInvalidChunkId);
    }

    // None of the refused writes touched a value.
    EXPECT_EQ (processorValues (source), before);
}

TEST_F (AaxChunks, StateChunkIsTheSavedStateByteForByte)
{
    setCustomValues (source);

    // A processor made directly, without the AAX layer, given the same values, is the reference
    // for the expected bytes.
    KalvorenAudioProcessor direct;
    const auto& parameters = direct.getParameters();

    for (int i = 0; i < 5; ++i)
        parameters[i]->setValueNotifyingHost ((float) source.value (processorIds[i]));

    juce::MemoryBlock expected;
    direct.getStateInformation (expected);

    // The chunk must be the processor's getStateInformation output unchanged: same size, same
    // bytes.
    const auto chunk = source.chunk (kvAaxChunkPluginState);
    ASSERT_EQ (chunk.size(), expected.getSize());
    EXPECT_EQ (std::memcmp (chunk.data(), expected.getData(), chunk.size()), 0);
}

TEST_F (AaxChunks, WritingTheStateRestoresItAndTellsTheHost)
{
    setCustomValues (source);
    const auto state = source.chunk (kvAaxChunkPluginState);

    auto& target = host.createInstance();
    // Bypass is set before the write so that its surviving the restore shows the state chunk
    // leaves bypass alone.
    ASSERT_EQ (target.set ("MasterBypassID", 1.0), kvAaxOk);
    ASSERT_EQ (target.parameters->writeChunk (kvAaxChunkPluginState, state.data(), (uint32_t) state.size()), kvAaxOk);

    EXPECT_EQ (processorValues (target), processorValues (source));
    EXPECT_EQ (target.value ("MasterBypassID"), 1.0);

    // The host's view matches the restored values, and the bypass was never reported.
    for (const auto* id : processorIds)
        EXPECT_EQ (target.host.reportedValues[id], source.value (id)) << id;

    // The bypass change came from the host, so it is never reported back; only values restored
    // from the chunk are.
    EXPECT_EQ (target.host.reportedValues.count ("MasterBypassID"), 0u);
}

TEST_F (AaxChunks, AllParametersChunkRoundTripsEveryValue)
{
    setCustomValues (source);
    ASSERT_EQ (source.set ("MasterBypassID", 1.0), kvAaxOk);
    // Unlike the state chunk, this chunk also carries MasterBypassID, as the restored 1.0 in
    // target shows.
    const auto values = source.chunk (kvAaxChunkAllParameters);

    auto& target = host.createInstance();
    ASSERT_EQ (target.parameters->writeChunk (kvAaxChunkAllParameters, values.data(), (uint32_t) values.size()), kvAaxOk);
    EXPECT_EQ (processorValues (target), processorValues (source));
    EXPECT_EQ (target.value ("MasterBypassID"), 1.0);
    EXPECT_EQ (target.host.reportedValues["dbMain"], 0.25);
}

TEST_F (AaxChunks, DamagedChunksChangeNothing)
{
    setCustomValues (source);
    const auto before = processorValues (source);
    const auto state = source.chunk (kvAaxChunkPluginState);
    const auto values = source.chunk (kvAaxChunkAllParameters);
    auto& plugin = *source.parameters;

    // Any cut of the values chunk is refused as a whole.
    for (size_t length = 0; length < values.size(); length += 3)
        EXPECT_NE (plugin.writeChunk (kvAaxChunkAllParameters, values.data(), (uint32_t) length), kvAaxOk) << length;

    auto longer = values;
    longer.push_back (0);
    // One extra byte after the last entry is a size error, not ignored.
    EXPECT_EQ (plugin.writeChunk (kvAaxChunkAllParameters, longer.data(), (uint32_t) longer.size()), kvAaxErrorIncorrectChunkSize);

    // Read little-endian, this count is negative, so the chunk is refused before any entry is
    // read.
    const std::vector<uint8_t> garbage (200, 0xEE);
    EXPECT_NE (plugin.writeChunk (kvAaxChunkAllParameters, garbage.data(), (uint32_t) garbage.size()), kvAaxOk);

    // The processor ignores a state it does not recognise.
    for (size_t length : { (size_t) 0, (size_t) 4, (size_t) 8, state.size() / 2 })
        EXPECT_EQ (plugin.writeChunk (kvAaxChunkPluginState, state.data(), (uint32_t) length), kvAaxOk) << length;

    EXPECT_EQ (plugin.writeChunk (kvAaxChunkPluginState, garbage.data(), (uint32_t) garbage.size()), kvAaxOk);
    // The only state write that fails here is a null pointer with a non-zero size.
    EXPECT_EQ (plugin.writeChunk (kvAaxChunkPluginState, nullptr, 16), kvAaxErrorNullObject);
    EXPECT_EQ (processorValues (source), before);
}

TEST_F (AaxChunks, ShortReadsAreRefused)
{
    auto& plugin = *source.parameters;
    uint32_t size = 0, written = 0;
    ASSERT_EQ (plugin.chunkSize (kvAaxChunkPluginState, &size), kvAaxOk);
    std::vector<uint8_t> bytes (size, 0);

    // A buffer one byte smaller than the size reported is refused rather than filled with a
    // prefix.
    EXPECT_EQ (plugin.readChunk (kvAaxChunkPluginState, bytes.data(), size - 1, &written), kvAaxErrorIncorrectChunkSize);
    EXPECT_EQ (plugin.readChunk (kvAaxChunkPluginState, nullptr, size, &written), kvAaxErrorNullObject);
    EXPECT_EQ (plugin.chunkSize (kvAaxChunkPluginState, nullptr), kvAaxErrorNullObject);

    // The size held for this thread still answers the data request that follows.
    ASSERT_EQ (plugin.readChunk (kvAaxChunkPluginState, bytes.data(), size, &written), kvAaxOk);
    EXPECT_EQ (written, size);
}

// The size request captures the bytes at dbMain 0.25, and the later data request must return those
// bytes and not the state after the change.
TEST_F (AaxChunks, TheDataRequestGetsTheBytesOfTheSizeRequest)
{
    auto& plugin = *source.parameters;
    ASSERT_EQ (source.set ("dbMain", 0.25), kvAaxOk);
    uint32_t size = 0, written = 0;
    ASSERT_EQ (plugin.chunkSize (kvAaxChunkPluginState, &size), kvAaxOk);

    // A change between the two requests cannot make the data disagree with the size.
    ASSERT_EQ (source.set ("dbMain", 0.5), kvAaxOk);
    std::vector<uint8_t> bytes (size, 0);
    ASSERT_EQ (plugin.readChunk (kvAaxChunkPluginState, bytes.data(), size, &written), kvAaxOk);

    // The XML text sits after the first eight bytes and before one final byte.
    const std::string text (bytes.begin() + 8, bytes.end() - 1);
    EXPECT_NE (text.find ("dbMain=\"0.25\""), std::string::npos) << text;
}

TEST_F (AaxChunks, EachThreadGetsTheBytesOfItsOwnSizeRequest)
{
    auto& plugin = *source.parameters;
    ASSERT_EQ (source.set ("dbMain", 0.25), kvAaxOk);

    // One other thread asks for the size, then, after this thread has changed the value and
    // made its own size request, for the data.
    std::promise<void> sized, changed;
    std::vector<uint8_t> other;
    // The two promises force this order: the other thread asks for the size, this thread changes
    // the value and asks for its own size, then the other thread asks for its data.
    std::thread otherThread (
        [&]
        {
            uint32_t otherSize = 0, otherWritten = 0;
            EXPECT_EQ (plugin.chunkSize (kvAaxChunkPluginState, &otherSize), kvAaxOk);
            sized.set_value();
            changed.get_future().wait();
            other.resize (otherSize);
            EXPECT_EQ (plugin.readChunk (kvAaxChunkPluginState, other.data(), otherSize, &otherWritten), kvAaxOk);
        });

    sized.get_future().wait();
    EXPECT_EQ (source.set ("dbMain", 0.5), kvAaxOk);
    uint32_t ownSize = 0, written = 0;
    EXPECT_EQ (plugin.chunkSize (kvAaxChunkPluginState, &ownSize), kvAaxOk);
    changed.set_value();
    otherThread.join();

    std::vector<uint8_t> own (ownSize);
    ASSERT_EQ (plugin.readChunk (kvAaxChunkPluginState, own.data(), ownSize, &written), kvAaxOk);
    // At least ten bytes keep the slices from byte 8 to the byte before last non-empty and in
    // range.
    ASSERT_GT (other.size(), 9u);
    ASSERT_GT (own.size(), 9u);

    // The other thread's data request got what its size request saw, not this thread's.
    const std::string otherText (other.begin() + 8, other.end() - 1), ownText (own.begin() + 8, own.end() - 1);
    EXPECT_NE (otherText.find ("dbMain=\"0.25\""), std::string::npos) << otherText;
    EXPECT_NE (ownText.find ("dbMain=\"0.5\""), std::string::npos) << ownText;
}

/*
 * Tests saving and loading the processor's parameters as a binary block: two leading integers, XML
 * text carrying one attribute per parameter in a fixed order, and a closing zero byte. A load must
 * restore the saved values, and a block it cannot read in full must change no parameter and send
 * no host notification. Out-of-range values must be limited and snapped, and a block stored by an
 * earlier build must keep loading to identical bytes. The helpers read the five values through
 * ParameterValues, capture a saved block, load files from the test-data directory and count host
 * notifications per parameter.
 */
#include <gtest/gtest.h>

#include "processor/KalvorenAudioProcessor.h"
#include "support/ParameterValues.h"
#include "support/ProcessorRig.h"
#include "support/SavedStateEnvelope.h"

#include <cmath>
#include <vector>

namespace
{
using Values = ParameterValues;

// Enable is compared exactly; the four floats are compared with EXPECT_FLOAT_EQ, which allows a
// few units of rounding.
void expectValues (KalvorenAudioProcessor& p, const Values& v)
{
    const auto actual = Values::of (p);
    EXPECT_EQ (actual.enable, v.enable);
    EXPECT_FLOAT_EQ (actual.level, v.level);
    EXPECT_FLOAT_EQ (actual.sense, v.sense);
    EXPECT_FLOAT_EQ (actual.amount, v.amount);
    EXPECT_FLOAT_EQ (actual.sideChain, v.sideChain);
}

// Each call produces a new block, so calling it twice on an unchanged processor gives two blocks
// with equal bytes.
juce::MemoryBlock stateOf (KalvorenAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::MemoryBlock readTestData (const char* name)
{
    juce::MemoryBlock block;
    // The result of loadFileAsData is not checked here; every caller asserts that the size exceeds
    // the 9 envelope bytes before using the block.
    juce::File (KALVOREN_TEST_DATA_DIR).getChildFile (name).loadFileAsData (block);
    return block;
}

/** Counts host notifications per parameter index. */
struct NotificationCounter : juce::AudioProcessorListener
{
    // The index is used directly as a vector position, so it must stay within the five counts.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++counts[(size_t) index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // One count for each of the five parameters, in the order getParameters lists them.
    std::vector<int> counts = std::vector<int> (5, 0);
};

// Values are given in the order enable, level, sense, amount, sideChain, and they match the
// defaults checked in ProcessorTest.
const Values defaults { 1.0f, 0.5f, 0.0f, 1.0f, 0.0f };
// Every field differs from its default, so a load that wrongly resets a parameter, or wrongly
// leaves it alone, shows up as a mismatch.
const Values custom { 0.0f, 0.25f, 0.5f, 0.123f, 0.75f };
} // namespace

TEST (State, DefaultBlockIsByteForByteTheEnvelopeWithAttributesInOrder)
{
    KalvorenAudioProcessor processor;
    const auto block = stateOf (processor);
    const juce::String xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS dbEnable=\"1\" dbMain=\"0.5\" dbSense=\"0.0\" dbAmount=\"1.0\" dbSideChain=\"0.0\"/>";

    EXPECT_EQ (block, savedStateEnvelope (xml));
    // The 9 bytes beyond the text are the two 4-byte integers before it and the zero byte after
    // it, the layout InvalidUtf8BytesNeverCrash writes by hand.
    EXPECT_EQ (block.getSize(), 9 + xml.getNumBytesAsUTF8());
}

TEST (State, ReplacesWhateverTheDestinationHeld)
{
    KalvorenAudioProcessor processor;
    // The block starts with 10000 zero bytes; saving must replace its contents and size rather
    // than append to them or keep them.
    juce::MemoryBlock block (10000, true);
    processor.getStateInformation (block);
    EXPECT_EQ (block, stateOf (processor));
}

TEST (State, RoundTripsIntoAFreshInstance)
{
    KalvorenAudioProcessor source, target;
    custom.applyTo (source);
    // stateOf is called twice, once for the pointer and once for the size; both calls give the
    // same bytes because the source does not change in between.
    target.setStateInformation (stateOf (source).getData(), (int) stateOf (source).getSize());
    expectValues (target, custom);

    KalvorenAudioProcessor fresh;
    const auto defaultBlock = stateOf (fresh);
    fresh.setStateInformation (defaultBlock.getData(), (int) defaultBlock.getSize());
    expectValues (fresh, defaults);
}

// Blocks saved by version 1.1.0 in users' projects must keep loading, byte for byte.
// KALVOREN_REGENERATE_GOLDEN=1 rewrites the stored block (only for a deliberate format change).
TEST (State, BlockSavedByAnEarlierBuildStillLoadsAndSavesIdentically)
{
    // Setting the variable to any non-empty value switches the test from checking the stored block
    // to rewriting it.
    if (juce::SystemStats::getEnvironmentVariable ("KALVOREN_REGENERATE_GOLDEN", {}).isNotEmpty())
    {
        KalvorenAudioProcessor source;
        custom.applyTo (source);
        ASSERT_TRUE (juce::File (KALVOREN_TEST_DATA_DIR)
                         .getChildFile ("state-1.1.0-custom.bin")
                         .replaceWithData (stateOf (source).getData(), stateOf (source).getSize()));
        // Skipping avoids comparing the newly written file with itself.
        GTEST_SKIP() << "stored a new saved-state block";
    }

    const auto saved = readTestData ("state-1.1.0-custom.bin");
    // A usable block needs more than the 9 envelope bytes, so a missing or empty file fails here.
    ASSERT_GT (saved.getSize(), 9u);

    KalvorenAudioProcessor processor;
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    expectValues (processor, custom);
    // Saving after loading must reproduce the stored file exactly, byte for byte.
    EXPECT_EQ (stateOf (processor), saved);
}

TEST (State, UnrecognisedBlocksChangeNothing)
{
    const auto valid = savedStateEnvelope ("<MYPLUGINSETTINGS dbEnable=\"0\" dbMain=\"0.1\"/>");
    // The first integer is overwritten in little-endian order, the byte order swapIfBigEndian
    // produces on every platform.
    auto withMagic = [&] (juce::uint32 magic)
    {
        auto b = valid;
        *static_cast<juce::uint32*> (b.getData()) = juce::ByteOrder::swapIfBigEndian (magic);
        return b;
    };
    // Overwrites the second integer, which gives the length of the text.
    auto withLength = [&] (juce::int32 length)
    {
        auto b = valid;
        static_cast<juce::int32*> (b.getData())[1] = juce::ByteOrder::swapIfBigEndian (length);
        return b;
    };

    // The fixed seed makes the random bytes the same on every run.
    juce::Random random (42);
    juce::MemoryBlock garbage (300);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());

    const struct
    {
        const char* description;
        juce::MemoryBlock block;
    } cases[] = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "other magic", withMagic (0x21324357) },
        { "length zero", withLength (0) },
        { "negative length", withLength (-5) },
        { "truncated in the text", juce::MemoryBlock (valid.getData(), 30) },
        { "other root tag", savedStateEnvelope ("<OTHERSETTINGS dbEnable=\"0\" dbMain=\"0.1\"/>") },
        { "not XML", savedStateEnvelope ("dbEnable=0 dbMain=0.1") },
        { "garbage", garbage },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        KalvorenAudioProcessor processor;
        custom.applyTo (processor);
        NotificationCounter counter;
        processor.addListener (&counter);
        // The listener is attached only for the load, so only notifications caused by the load are
        // counted.
        processor.setStateInformation (c.block.getData(), (int) c.block.getSize());
        processor.removeListener (&counter);
        expectValues (processor, custom);
        // A refused block must send no notification for any parameter.
        EXPECT_EQ (counter.counts, std::vector<int> (5, 0));
    }
}

// Malformed UTF-8 once made JUCE's parser read past the end of the text.
TEST (State, InvalidUtf8IsRefusedWithoutReadingPastTheBlock)
{
    KalvorenAudioProcessor processor;
    custom.applyTo (processor);
    const auto block = readTestData ("state-invalid-utf8.bin");
    ASSERT_GT (block.getSize(), 9u);
    processor.setStateInformation (block.getData(), (int) block.getSize());
    expectValues (processor, custom);
}

TEST (State, InvalidUtf8BytesNeverCrash)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    // The attribute values hold invalid UTF-8 sequences; the text is written raw, without being
    // checked as a juce::String would be.
    const char text[] = "<MYPLUGINSETTINGS dbMain=\"0.\xc3\x28\xff\" dbSense=\"\xe2\x82\"/>";
    out.writeInt (0x21324356);
    // sizeof (text) - 1 leaves out the literal's own terminator, because the zero byte is written
    // separately after the text.
    out.writeInt ((int) sizeof (text) - 1);
    out.write (text, sizeof (text) - 1);
    out.writeByte (0);
    out.flush();

    // The block is refused as a whole: nothing of it is applied.
    KalvorenAudioProcessor processor;
    processor.setStateInformation (block.getData(), (int) block.getSize());
    // A fresh processor still holds its defaults, which shows that neither attribute was applied.
    expectValues (processor, defaults);
}

TEST (State, LengthFieldBeyondTheDataIsCutToTheDataPresent)
{
    auto block =
        savedStateEnvelope ("<MYPLUGINSETTINGS dbEnable=\"1\" dbMain=\"0.2\" dbSense=\"0.3\" dbAmount=\"0.4\" dbSideChain=\"0.6\"/>");
    // The length field is set to 2^30, far beyond the bytes present; the load still reads the text
    // that is there.
    static_cast<juce::int32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian (1 << 30);

    KalvorenAudioProcessor processor;
    processor.setStateInformation (block.getData(), (int) block.getSize());
    expectValues (processor, { 1.0f, 0.2f, 0.3f, 0.4f, 0.6f });
}

// JUCE's parser fills in whatever it could read from cut-off text; none of it may be applied.
TEST (State, EveryTruncationOfASavedBlockChangesNothing)
{
    KalvorenAudioProcessor source;
    const auto complete = stateOf (source);

    // Only the final zero byte may go: the text before it is still whole.
    for (size_t length = 0; length + 1 < complete.getSize(); ++length)
    {
        KalvorenAudioProcessor processor;
        custom.applyTo (processor);
        processor.setStateInformation (complete.getData(), (int) length);
        expectValues (processor, custom);

        // Stops at the first failing length so the message names it, rather than repeating a
        // failure for every later length.
        if (HasFailure())
            FAIL() << "truncated to " << length << " of " << complete.getSize() << " bytes";
    }

    KalvorenAudioProcessor processor;
    custom.applyTo (processor);
    // Dropping only the zero byte still loads; the source held defaults, so the custom values are
    // replaced by defaults.
    processor.setStateInformation (complete.getData(), (int) complete.getSize() - 1);
    expectValues (processor, defaults);
}

TEST (State, LowerCaseRootTagIsAccepted)
{
    const auto block =
        savedStateEnvelope ("<mypluginsettings dbEnable=\"0\" dbMain=\"0.2\" dbSense=\"0.3\" dbAmount=\"0.4\" dbSideChain=\"0.6\"/>");
    KalvorenAudioProcessor processor;
    processor.setStateInformation (block.getData(), (int) block.getSize());
    expectValues (processor, { 0.0f, 0.2f, 0.3f, 0.4f, 0.6f });
}

TEST (State, MissingAttributesReapplyCurrentValuesWithNotifications)
{
    KalvorenAudioProcessor processor;
    custom.applyTo (processor);
    NotificationCounter counter;
    processor.addListener (&counter);

    // Only dbSense is present, yet each of the five parameters is expected to be set and notified
    // once, the four missing ones with their current values.
    const auto block = savedStateEnvelope ("<MYPLUGINSETTINGS dbSense=\"0.9\"/>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    processor.removeListener (&counter);

    expectValues (processor, { custom.enable, custom.level, 0.9f, custom.amount, custom.sideChain });
    EXPECT_EQ (counter.counts, std::vector<int> (5, 1));
}

TEST (State, SavedValuesAreLimitedAndSnapped)
{
    const struct
    {
        const char* attributes;
        Values expected;
    } cases[] = {
        { "dbEnable=\"1\" dbMain=\"1.5\" dbSense=\"0.12345\" dbAmount=\"0.12345\" dbSideChain=\"-3\"",
          { 1.0f, 1.0f, 0.123f, 0.123f, 0.0f } },
        { "dbEnable=\"0.4\" dbMain=\"0.5004\" dbSense=\"0.9996\" dbAmount=\"2\" dbSideChain=\"0.0005\"",
          { 0.0f, 0.5f, 1.0f, 1.0f, 0.001f } },
        // Text that is not a number reads as 0; infinities and overflowing numbers saturate.
        { "dbEnable=\"1\" dbMain=\"inf\" dbSense=\"1e999\" dbAmount=\"abc\" dbSideChain=\"\"", { 1.0f, 1.0f, 1.0f, 0.0f, 0.0f } },
        // Exponents too long for an int still mean infinity or zero.
        { "dbEnable=\"1\" dbMain=\"0.1e30000033974648\" dbSense=\"5e-30000033974648\" dbAmount=\"1e0000000000000\" dbSideChain=\"2E+000000000000000001\"",
          { 1.0f, 1.0f, 0.0f, 1.0f, 1.0f } },
        // A NaN keeps the current value rather than poisoning the parameter.
        { "dbEnable=\"nan\" dbMain=\"NaN\" dbSense=\"-nan\" dbAmount=\"0.5\" dbSideChain=\"nan\"",
          { custom.enable, custom.level, custom.sense, 0.5f, custom.sideChain } },
        { "dbEnable=\"-5\" dbMain=\"-1e999\" dbSense=\"0x10\" dbAmount=\" 0.3\" dbSideChain=\"1e-999\"", { 0.0f, 0.0f, 0.0f, 0.3f, 0.0f } },
    };

    // Worked cases: dbMain 0.5004 snaps down to 0.5, dbSense 0.9996 up to 1.0, dbSideChain 0.0005
    // to 0.001, dbEnable 0.4 reads Off, and -3 or 1.5 clamp to 0 or 1.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        KalvorenAudioProcessor processor;
        custom.applyTo (processor);
        const auto block = savedStateEnvelope (juce::String ("<MYPLUGINSETTINGS ") + c.attributes + "/>");
        processor.setStateInformation (block.getData(), (int) block.getSize());
        expectValues (processor, c.expected);
    }
}

TEST (State, EnableSavedOffPassesAudioUnchangedAfterLoading)
{
    ProcessorRig rig;
    auto& processor = rig.processor;
    const auto block = savedStateEnvelope ("<MYPLUGINSETTINGS dbEnable=\"0\"/>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_FALSE (processor.getEnableParameter().get());

    // Each channel carries a sine of a different frequency, so swapped or mixed channels would
    // show up in the comparison.
    juce::AudioBuffer<float> buffer (4, 256);

    for (int i = 0; i < 256; ++i)
        for (int channel = 0; channel < 4; ++channel)
            buffer.setSample (channel, i, 0.3f * std::sin ((float) i * 0.1f * (float) (channel + 1)));

    const auto before = buffer;
    rig.process (buffer, 256);

    for (int channel = 0; channel < 4; ++channel)
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (channel), before.getReadPointer (channel), 256 * sizeof (float)), 0);
}

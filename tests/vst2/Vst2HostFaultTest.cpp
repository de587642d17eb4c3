/*
 * Tests that feed a VST2 instance the input a faulty host might send and check that the plug-in
 * ignores it, limits it or refuses it. The input covers indices out of range, parameter values
 * outside zero to one, stray or null pointers, empty, negative or oversized blocks, block sizes
 * that cannot be used, processing before switching on, repeated switching and bad sample rates.
 * SetUp starts one instance, sets five parameter values, then records the values read back and the
 * chunk; expectStateKept compares against both records. Audio checks rely on process feeding the
 * same speech-like signal into a freshly restarted instance, so equal output vectors mean the
 * fault left no trace.
 */
#include <gtest/gtest.h>

#include "Vst2TestHost.h"
#include "support/TestSignals.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// SetUp announces this size to the instance, and most calls to process use it to build the
// reference output.
constexpr int announcedBlockSize = 256;

/** How a host hands over the second output: a buffer of its own, none, or the first one's again. */
enum class SecondOutput
{
    // A spare buffer of the test's own, so outputs[1] never aliases outputs[0].
    own,
    // outputs[1] is null.
    missing,
    // outputs[1] is the same pointer as outputs[0], so writes to the second channel land in the
    // first channel's memory.
    sharedWithFirst
};

class Vst2HostFault : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Vst2TestHost::Settings settings;
        settings.blockSize = announcedBlockSize;
        host = std::make_unique<Vst2TestHost> (settings);
        // A fatal failure inside SetUp stops gtest from running the test body, so e is never null
        // inside a test.
        ASSERT_NE (host->createAndStart(), nullptr);
        e = host->effect();

        // Four of the five values differ from the defaults that Vst2IdentityTest checks (1, 0.5,
        // 0, 1, 0), so a reset to defaults would show up in expectStateKept.
        host->setParameterValues ({ 1.0f, 0.8f, 0.1f, 0.6f, 0.4f });
        before = host->parameterValues();
        savedChunk = host->chunk();
    }

    bool writesNothing (Vst2::VstInt32 opcode, Vst2::VstInt32 index)
    {
        // 0x55 is a fill pattern and nothing more; any byte the dispatcher writes, even a single
        // terminating zero, makes the comparison fail.
        std::array<char, 256> buffer;
        buffer.fill (0x55);
        const auto untouched = buffer;
        host->dispatch (opcode, index, 0, buffer.data());
        return buffer == untouched;
    }

    /** Closes the instance and starts a fresh one with the fixture's parameter values. */
    bool restartWithTheSameParameters()
    {
        // Only one instance is open at a time; a new one starts from defaults, which is why the
        // parameter values are set again below.
        host->close();

        if (host->createAndStart() == nullptr)
            return false;

        e = host->effect();
        // before holds the values read back in SetUp, including any rounding the plug-in applied,
        // so the fresh instance ends up in exactly the fixture's state.
        host->setParameterValues (before);
        return true;
    }

    void expectStateKept()
    {
        // Both the values and the chunk are compared, so a change that only the chunk carries is
        // also caught.
        EXPECT_EQ (host->parameterValues(), before);
        EXPECT_EQ (host->chunk(), savedChunk);
    }

    /** Processes speech in blocks of the given length; returns what the first output holds. */
    std::vector<float> process (int blockLength, int totalLength, SecondOutput second = SecondOutput::own)
    {
        // The signal is made 0.01 s longer than needed (4096 frames become about 4576 samples at
        // 48 kHz), so the copy below can always take exactly totalLength samples.
        const auto speech = TestSignals::speechLike (48000.0, (double) totalLength / 48000.0 + 0.01, 3);
        std::vector<float> in (speech.begin(), speech.begin() + totalLength), out ((size_t) totalLength), spare ((size_t) totalLength);

        for (int start = 0; start < totalLength; start += blockLength)
        {
            // The last block is shorter when the total is not a multiple of the block length: with
            // 4096 frames in blocks of 1000, the last block has 96 frames.
            const int length = std::min (blockLength, totalLength - start);
            // All four inputs, main pair and side-chain pair, point at the same slice, so the
            // side-chain carries the main signal.
            float* inputs[4] = { in.data() + start, in.data() + start, in.data() + start, in.data() + start };
            float* outputs[2] = { out.data() + start,
                                  second == SecondOutput::own       ? spare.data() + start
                                  : second == SecondOutput::missing ? nullptr
                                                                    : out.data() + start };
            // processReplacing is called straight through the AEffect, without going through the
            // host's dispatch helper.
            e->processReplacing (e, inputs, outputs, length);
        }

        // Only the first output is returned; with sharedWithFirst it holds whatever the plug-in
        // wrote last to that shared memory.
        return out;
    }

    std::unique_ptr<Vst2TestHost> host;
    Vst2::AEffect* e = nullptr;
    // The parameter values as read back after SetUp, not the literals that were set.
    Vst2TestHost::Values before {};
    // The chunk as read after the values were set; expectStateKept requires it to stay
    // byte-for-byte the same.
    std::vector<char> savedChunk;
};
} // namespace

TEST_F (Vst2HostFault, ParameterIndicesOutOfRangeAreIgnored)
{
    // The list covers one below the first parameter, the first and second index past the last of
    // the five parameters, and both integer extremes; getParameter must answer 0 for each.
    for (int index : { -1, 5, 6, 1000, INT_MAX, INT_MIN })
    {
        e->setParameter (e, index, 0.123f);
        EXPECT_EQ (e->getParameter (e, index), 0.0f) << index;
        EXPECT_TRUE (writesNothing (Vst2::effGetParamName, index)) << index;
        EXPECT_TRUE (writesNothing (Vst2::effGetParamDisplay, index)) << index;
        EXPECT_TRUE (writesNothing (Vst2::effGetParamLabel, index)) << index;
        EXPECT_EQ (host->dispatch (Vst2::effCanBeAutomated, index), 0) << index;
    }

    // With a single program, only index 0 is valid; each invalid program number must be ignored,
    // and asking for its name must write nothing.
    for (int index : { 1, 5, -3 })
    {
        host->dispatch (Vst2::effSetProgram, 0, index);
        EXPECT_TRUE (writesNothing (Vst2::effGetProgramNameIndexed, index)) << index;
    }

    expectStateKept();
}

TEST_F (Vst2HostFault, ParameterValuesOutsideZeroToOneAreLimited)
{
    // Each value must be clamped: 2 and any positive infinity or huge value give 1, while
    // negatives and negative infinity give 0.
    const struct
    {
        int index;
        float value;
        float expected;
    } cases[] = {
        { 1, 2.0f, 1.0f },
        { 1, -0.5f, 0.0f },
        { 2, std::numeric_limits<float>::infinity(), 1.0f },
        { 3, -std::numeric_limits<float>::infinity(), 0.0f },
        { 4, 1.0e30f, 1.0f },
    };

    for (const auto& c : cases)
    {
        e->setParameter (e, c.index, c.value);
        EXPECT_EQ (e->getParameter (e, c.index), c.expected) << c.value;
    }

    // The engine must see finite settings: the output stays finite.
    for (float sample : process (announcedBlockSize, 4096))
        ASSERT_TRUE (std::isfinite (sample));
}

TEST_F (Vst2HostFault, PointersOfOpcodesThatTakeNoneAreNeverTouched)
{
    // None of these opcodes takes a pointer argument. 80 and 4321 have no named constant here, and
    // the buffer must stay untouched for them as well.
    const Vst2::VstInt32 opcodes[] = { Vst2::effGetProgram,
                                       Vst2::effIdentify,
                                       Vst2::effGetPlugCategory,
                                       Vst2::effGetVendorVersion,
                                       Vst2::effGetTailSize,
                                       Vst2::effGetVstVersion,
                                       Vst2::effGetCurrentMidiProgram,
                                       Vst2::effKeysRequired,
                                       Vst2::effEditIdle,
                                       Vst2::effGetNumMidiInputChannels,
                                       Vst2::effGetNumMidiOutputChannels,
                                       Vst2::effCanBeAutomated,
                                       Vst2::effGetVu,
                                       80,
                                       4321 };

    // The buffer is twice as large as the one writesNothing uses, so a long stray write is also
    // detected.
    std::array<char, 512> buffer;
    buffer.fill (0x55);
    const auto untouched = buffer;

    for (auto opcode : opcodes)
    {
        host->dispatch (opcode, 0, 0, buffer.data());
        // ASSERT stops at the first opcode that writes and names it in the failure.
        ASSERT_EQ (buffer, untouched) << "opcode " << opcode;
    }

    expectStateKept();
}

TEST_F (Vst2HostFault, NullPointersAreRefusedWhereTheFrameworkChecksThem)
{
    // Each of these opcodes writes text into the pointer it is given; called with nullptr, each
    // must return without writing.
    const Vst2::VstInt32 textOpcodes[] = { Vst2::effGetParamName,    Vst2::effGetParamDisplay,       Vst2::effGetParamLabel,
                                           Vst2::effGetProgramName,  Vst2::effGetProgramNameIndexed, Vst2::effGetEffectName,
                                           Vst2::effGetVendorString, Vst2::effGetProductString };

    for (auto opcode : textOpcodes)
        host->dispatch (opcode, 0, 0, nullptr);

    // The size of 64 claims a chunk is present while the pointer is null.
    host->dispatch (Vst2::effSetChunk, 0, 64, nullptr);
    host->dispatch (Vst2::effSetProgramName, 0, 0, nullptr);
    host->dispatch (Vst2::effProcessEvents, 0, 0, nullptr);
    host->dispatch (Vst2::effVendorSpecific, Vst2::effGetParamDisplay, 1, nullptr, 0.5f);
    // These checks fix the return values seen with a null arrangement: the set answers 1 and the
    // get answers 0.
    EXPECT_EQ (host->dispatch (Vst2::effSetSpeakerArrangement, 0, 0, nullptr), 1);
    EXPECT_EQ (host->dispatch (Vst2::effGetSpeakerArrangement, 0, 0, nullptr), 0);

    expectStateKept();
}

TEST_F (Vst2HostFault, BlocksWithoutFramesChangeNothing)
{
    // The reference comes from the fixture's instance, with no empty blocks before it.
    const auto reference = process (announcedBlockSize, 4096);

    // The same again on a fresh instance, with empty and negative blocks in between.
    ASSERT_TRUE (restartWithTheSameParameters());

    // Any write by the plug-in would replace a 7.0 in an output buffer, so the equality checks
    // below catch it.
    std::array<float, 4> sentinel { 7.0f, 7.0f, 7.0f, 7.0f };
    float* inputs[4] = { sentinel.data(), sentinel.data(), sentinel.data(), sentinel.data() };
    std::array<float, 4> out0 = sentinel, out1 = sentinel;
    float* outputs[2] = { out0.data(), out1.data() };

    // None of these counts is positive; INT_MIN is included in case the count is negated or
    // converted to an unsigned value. Any state these calls change would make the output below
    // differ from the reference.
    for (const int frames : { 0, 0, -1, -512, INT_MIN })
        e->processReplacing (e, inputs, outputs, frames);

    EXPECT_EQ (out0, sentinel);
    EXPECT_EQ (out1, sentinel);
    EXPECT_EQ (process (announcedBlockSize, 4096), reference);
}

// Where a host hands over no buffer for an output, or one buffer for both, the framework
// works in buffers of its own, as long as the announced block size.
TEST_F (Vst2HostFault, BlocksLongerThanAnnouncedAreProcessedInFull)
{
    // Each mode gets its own reference from a fresh instance. In the trace, 0 is own, 1 is missing
    // and 2 is sharedWithFirst.
    for (const auto second : { SecondOutput::own, SecondOutput::missing, SecondOutput::sharedWithFirst })
    {
        SCOPED_TRACE ((int) second);
        ASSERT_TRUE (restartWithTheSameParameters());
        const auto reference = process (announcedBlockSize, 8192, second);

        ASSERT_TRUE (restartWithTheSameParameters());
        // Each block is 2048 frames, eight times the announced size.
        EXPECT_EQ (process (announcedBlockSize * 8, 8192, second), reference);

        ASSERT_TRUE (restartWithTheSameParameters());
        // One call carries all 8192 frames, 32 times the announced size. Equal output means every
        // frame was processed, not only the first 256.
        EXPECT_EQ (process (8192, 8192, second), reference);
    }
}

// A block size below one frame, or beyond any the plug-in can prepare for, is refused and the
// previous one stays, whether the host announces it before switching on or while switched on.
TEST_F (Vst2HostFault, BlockSizesThatCannotBePreparedAreRefused)
{
    ASSERT_TRUE (restartWithTheSameParameters());
    // The missing second output makes the framework use its own buffers sized by the announced
    // block size, so a block size that was wrongly accepted would change this output.
    const auto reference = process (announcedBlockSize, 8192, SecondOutput::missing);

    // The size 1 << 40 is computed in VstIntPtr, not int, and is about 1.1 × 10^12 frames.
    for (const Vst2::VstIntPtr size : { (Vst2::VstIntPtr) 0, (Vst2::VstIntPtr) -1, (Vst2::VstIntPtr) -512, (Vst2::VstIntPtr) 1 << 40 })
        for (const bool switchedOn : { false, true })
        {
            SCOPED_TRACE (testing::Message() << size << (switchedOn ? " while switched on" : " before switching on"));
            ASSERT_TRUE (restartWithTheSameParameters());

            // In the before-switching-on case the instance is switched off, given the size and
            // switched on again; in the other case the size arrives while it runs.
            if (! switchedOn)
                host->setMains (false);

            host->dispatch (Vst2::effSetBlockSize, 0, size);

            if (! switchedOn)
                host->setMains (true);

            EXPECT_EQ (process (announcedBlockSize, 8192, SecondOutput::missing), reference);
        }
}

TEST_F (Vst2HostFault, ProcessingWithoutSwitchingOnStillWorks)
{
    // The reference comes from an instance that was switched on the usual way.
    const auto reference = process (announcedBlockSize, 4096);

    // Some hosts process before effMainsChanged; the plug-in switches itself on.
    Vst2TestHost::Settings settings;
    settings.blockSize = announcedBlockSize;
    host = std::make_unique<Vst2TestHost> (settings);
    // create, unlike createAndStart, leaves the instance switched off; only the rate and block
    // size are announced.
    ASSERT_NE (host->create(), nullptr);
    e = host->effect();
    host->dispatch (Vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    host->dispatch (Vst2::effSetBlockSize, 0, announcedBlockSize);
    // before holds the values read back, so this instance ends up with exactly the reference's
    // parameters.
    host->setParameterValues (before);

    EXPECT_EQ (process (announcedBlockSize, 4096), reference);
}

TEST_F (Vst2HostFault, SwitchingOnAndOffRepeatedlyKeepsTheState)
{
    for (int i = 0; i < 10; ++i)
    {
        // Even passes switch off and then on. Odd passes send on twice in a row, so a repeated on
        // is covered too.
        host->setMains (i % 2 == 0 ? false : true);
        host->setMains (true);
        host->dispatch (Vst2::effSetSampleRate, 0, 0, nullptr, i % 2 == 0 ? 44100.0f : 96000.0f);
        // Block sizes run from 64 up to 640, and the rate alternates; the last pass leaves 96 kHz
        // and 640 frames in place.
        host->dispatch (Vst2::effSetBlockSize, 0, 64 * (i + 1));
    }

    // The blocks are 64 frames, smaller than the 640 last announced.
    for (float sample : process (64, 2048))
        ASSERT_TRUE (std::isfinite (sample));

    expectStateKept();
}

// The framework passes the host's rate on unchecked. (A NaN rate once left the output NaN
// for good, even after the host announced a proper rate again.)
TEST_F (Vst2HostFault, ABadSampleRateLeavesNoTraceOnceAProperOneIsAnnounced)
{
    // The list holds NaN, both infinities, zero and a negative rate. Each one is followed by a
    // proper 48 kHz rate before the output is judged.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          0.0f,
                          -48000.0f };

    for (const float rate : bad)
    {
        SCOPED_TRACE (rate);
        host->setMains (false);
        host->dispatch (Vst2::effSetSampleRate, 0, 0, nullptr, rate);
        host->setMains (true);
        // Output produced under the bad rate is discarded; only what follows the proper rate is
        // checked.
        process (announcedBlockSize, 4096);

        host->setMains (false);
        host->dispatch (Vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
        host->setMains (true);
        const auto after = process (announcedBlockSize, 4096);

        EXPECT_TRUE (std::all_of (after.begin(), after.end(), [] (float x) { return std::isfinite (x); }));
        // The output must also not be all zeros, so a plug-in that simply falls silent after a bad
        // rate fails the test.
        EXPECT_TRUE (std::any_of (after.begin(), after.end(), [] (float x) { return x != 0.0f; }));
    }

    expectStateKept();
}

/*
 * Checks how the LV2 build reacts to the many ways a host can state block length and sample rate
 * at instantiation. Each `HostOptionsCase` pairs an instantiation rate with `Lv2TestHost::Options`
 * built by one of two helpers, and records whether the plug-in should run. The parameterised test
 * instantiates with those options. When the plug-in runs, its output must match, sample for
 * sample, a host using default options.
 */
#include "Lv2TestHost.h"
#include "support/SpeechBuffer.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>

#include <limits>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** How one host states its options, and whether Kalvoren must run with them. */
struct HostOptionsCase
{
    const char* host;
    // The rate passed to instantiate; zero, NaN and negative values stand for an unusable rate.
    double instantiationRate;
    Lv2TestHost::Options options;
    // Expected result of `isRunning()` for this case.
    bool runs;
};

void PrintTo (const HostOptionsCase& c, std::ostream* out) { *out << c.host; }

// Sets only the block length option: the atom type URI, its stated byte size and an optional
// value. A null type yields a case with no block length type at all.
Lv2TestHost::Options blockLength (const char* type, uint32_t size, std::optional<double> value = {})
{
    Lv2TestHost::Options options;
    options.blockLengthType = type;
    options.blockLengthSize = size;
    options.blockLength = value;
    return options;
}

// Sets a `param:sampleRate` option that the plug-in may fall back on when the instantiation rate
// is unusable.
Lv2TestHost::Options sampleRateOption (const char* type, uint32_t size, double rate)
{
    Lv2TestHost::Options options;
    options.sampleRateType = type;
    options.sampleRateSize = size;
    options.sampleRate = rate;
    return options;
}

// Only the last case expects a refusal: both the instantiation rate (-1) and the option rate (0)
// are unusable.
const HostOptionsCase cases[] {
    { "atom:Int of 4 bytes", sampleRate, blockLength (LV2_ATOM__Int, 4), true },
    { "atom:Int of 8 bytes, as Audacity sends it", sampleRate, blockLength (LV2_ATOM__Int, 8), true },
    { "atom:Long", sampleRate, blockLength (LV2_ATOM__Long, 8), true },
    { "atom:Float", sampleRate, blockLength (LV2_ATOM__Float, 4), true },
    { "atom:Double", sampleRate, blockLength (LV2_ATOM__Double, 8), true },
    { "no block length", sampleRate, blockLength (nullptr, 0), true },
    { "a block length of 0", sampleRate, blockLength (LV2_ATOM__Int, 4, 0.0), true },
    { "a negative block length", sampleRate, blockLength (LV2_ATOM__Long, 8, -512.0), true },
    { "a block length beyond 32 bits", sampleRate, blockLength (LV2_ATOM__Long, 8, 1.0e10), true },
    { "a fractional block length", sampleRate, blockLength (LV2_ATOM__Double, 8, 511.5), true },
    { "a block length of no number", sampleRate, blockLength (LV2_ATOM__Double, 8, std::numeric_limits<double>::quiet_NaN()), true },
    { "an atom:Int of 2 bytes", sampleRate, blockLength (LV2_ATOM__Int, 2), true },
    { "no usable rate, but a param:sampleRate option as atom:Float", 0.0, sampleRateOption (LV2_ATOM__Float, 4, sampleRate), true },
    { "no usable rate, but a param:sampleRate option as atom:Double",
      std::numeric_limits<double>::quiet_NaN(),
      sampleRateOption (LV2_ATOM__Double, 8, sampleRate),
      true },
    { "no usable rate anywhere", -1.0, sampleRateOption (LV2_ATOM__Float, 4, 0.0), false },
};

class Lv2HostOptionsTest : public testing::TestWithParam<HostOptionsCase>
{
};
} // namespace

// Hosts state the block length in whichever numeric atom they like (Audacity: an atom:Int of
// 8 bytes), or not at all; a length that cannot be read or is absurd is ignored. Kalvoren
// runs with any of them as with the 4-byte atom:Int, and refuses only without a usable rate.
TEST_P (Lv2HostOptionsTest, RunsWithAnyBlockLengthOrNoneAndRefusesOnlyWithoutARate)
{
    const auto& c = GetParam();
    Lv2TestHost host (c.instantiationRate, blockSize, c.options);
    // The plug-in must be found even in the case that refuses to run, so the failure lies in
    // instantiation and not in lookup.
    ASSERT_NE (host.plugin(), nullptr);
    ASSERT_EQ (host.isRunning(), c.runs);

    if (! c.runs)
        return;

    // The reference uses default options at 48 kHz, which is the behaviour every running case must
    // reproduce.
    Lv2TestHost reference (sampleRate, blockSize);
    ASSERT_TRUE (reference.isRunning());

    const auto input = speechBuffer (4, sampleRate, 2.0, 31);
    const auto output = host.render (input);
    const auto expected = reference.render (input);

    // Exact equality: an ignored or fallback option must not change a single output sample.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

INSTANTIATE_TEST_SUITE_P (HostsOptions, Lv2HostOptionsTest, testing::ValuesIn (cases));

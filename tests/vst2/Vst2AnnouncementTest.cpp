#include <gtest/gtest.h>

#include "Vst2TestHost.h"
#include "support/TestSignals.h"

#include <array>
#include <ostream>
#include <vector>

namespace
{
/** A sample rate or block size that a host announces after switching the plug-in on at another. */
struct Change
{
    double fromRate;
    int fromBlock;
    double toRate;
    int toBlock;
};

void PrintTo (const Change& c, std::ostream* out)
{
    *out << c.fromRate << " Hz, " << c.fromBlock << " frames to " << c.toRate << " Hz, " << c.toBlock << " frames";
}

using Output = std::array<std::vector<float>, 2>;

/** Speech on the main pair and a steady tone on the side chain, long enough for the gate and followers to move. */
struct Material
{
    Material()
    {
        const auto s = TestSignals::speechLike (48000.0, 3.0, 21);
        const auto t = TestSignals::sine (48000.0, 3.0, 300.0, 0.5);
        speech.assign (s.begin(), s.end());
        tone.assign (t.begin(), t.end());
    }

    std::vector<float> speech, tone;
};

/** Processes frames [start, end) of the material in blocks of blockSize into out. */
void run (Vst2TestHost& host, const Material& material, int start, int end, int blockSize, Output& out)
{
    auto* effect = host.effect();
    std::vector<float> in (material.speech), side (material.tone);

    for (auto& channel : out)
        channel.resize (material.speech.size());

    for (int frame = start; frame < end; frame += blockSize)
    {
        const auto length = std::min (blockSize, end - frame);
        float* inputs[4] = { in.data() + frame, in.data() + frame, side.data() + frame, side.data() + frame };
        float* outputs[2] = { out[0].data() + frame, out[1].data() + frame };
        effect->processReplacing (effect, inputs, outputs, length);
    }
}

/** Some hosts never switch a plug-in on and leave that to the plug-in's first block. */
enum class SwitchOn
{
    byHost,
    atFirstBlock
};

void startRiding (Vst2TestHost& host, const Change& change, SwitchOn switchOn)
{
    ASSERT_NE (host.create(), nullptr);
    host.dispatch (Vst2::effOpen);
    host.dispatch (Vst2::effSetSampleRate, 0, 0, nullptr, (float) change.fromRate);
    host.dispatch (Vst2::effSetBlockSize, 0, change.fromBlock);

    if (switchOn == SwitchOn::byHost)
        host.setMains (true);

    host.setParameterValues ({ 1.0f, 0.75f, 0.3f, 0.8f, 0.6f });
}

class Vst2AnnouncedWhileSwitchedOn : public testing::TestWithParam<Change>
{
};
} // namespace

// Audacity switches the plug-in on at 44.1 kHz and then announces the track's rate without
// switching it off. The announcement must count before the next block, exactly as if the host
// had switched off, announced and switched on again: at once (nothing processed yet) and in
// mid-stream, where the followers and the gate carry over as such a re-preparation carries them.
// The same holds for a host that never switched the plug-in on but has processed with it.
TEST_P (Vst2AnnouncedWhileSwitchedOn, TakesEffectAsIfTheHostHadSwitchedOffFirst)
{
    const auto change = GetParam();
    const Material material;
    const auto length = (int) material.speech.size();

    for (const auto switchOn : { SwitchOn::byHost, SwitchOn::atFirstBlock })
        for (const int processedBefore : { 0, length / 2 })
        {
            SCOPED_TRACE (switchOn == SwitchOn::byHost ? "switched on by the host" : "switched on at the first block");
            SCOPED_TRACE (processedBefore == 0 ? "announced before the first block" : "announced in mid-stream");
            Vst2TestHost announcing, switchingOff, ignoring;
            Output announced, reference, stale;

            for (auto* host : { &announcing, &switchingOff, &ignoring })
            {
                startRiding (*host, change, switchOn);
                ASSERT_NE (host->effect(), nullptr);
            }

            run (announcing, material, 0, processedBefore, change.fromBlock, announced);
            run (switchingOff, material, 0, processedBefore, change.fromBlock, reference);
            run (ignoring, material, 0, processedBefore, change.fromBlock, stale);

            announcing.dispatch (Vst2::effSetSampleRate, 0, 0, nullptr, (float) change.toRate);
            announcing.dispatch (Vst2::effSetBlockSize, 0, change.toBlock);

            switchingOff.setMains (false);
            switchingOff.dispatch (Vst2::effSetSampleRate, 0, 0, nullptr, (float) change.toRate);
            switchingOff.dispatch (Vst2::effSetBlockSize, 0, change.toBlock);
            switchingOff.setMains (true);

            run (announcing, material, processedBefore, length, change.toBlock, announced);
            run (switchingOff, material, processedBefore, length, change.toBlock, reference);
            run (ignoring, material, processedBefore, length, change.fromBlock, stale);

            EXPECT_EQ (announced, reference);

            // Guards the comparison above: the material must show the rate.
            if (change.toRate != change.fromRate)
                EXPECT_NE (announced, stale);
        }
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlockSizes,
                          Vst2AnnouncedWhileSwitchedOn,
                          testing::Values (Change { 44100.0, 512, 48000.0, 512 },
                                           Change { 48000.0, 512, 96000.0, 512 },
                                           Change { 96000.0, 1024, 44100.0, 1024 },
                                           Change { 48000.0, 512, 48000.0, 4096 },
                                           Change { 44100.0, 1024, 48000.0, 256 }));

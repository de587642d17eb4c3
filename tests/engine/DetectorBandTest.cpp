#include <gtest/gtest.h>

#include "engine/TrimEngine.h"
#include "support/TableScales.h"
#include "support/TestSignals.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

/** Runs a tone through a fresh engine at the default Level (-6 dB) and Amount (100 %) with
    Sense at -45 dB, and returns the output. While the gate stays shut the output is the
    input exactly; once it opens, the quiet tone is raised toward the target. */
std::vector<double> rideTone (double frequency, double amplitude)
{
    TrimEngine engine;
    engine.prepare (sampleRate, tableScales());
    const auto tone = TestSignals::sine (sampleRate, 1.0, frequency, amplitude);
    std::vector<double> out (tone.size());

    for (size_t i = 0; i < tone.size(); ++i)
    {
        double outR = 0.0;
        engine.processSample (tone[i], tone[i], 0.0, 0.0, out[i], outR, 0.5, 0.5, 1.0, 0.0, false);
    }

    return out;
}
} // namespace

// Only the 350 Hz to 800 Hz band opens the gate: a tone outside it, at a level where a tone
// inside it opens the gate, leaves the signal untouched.
TEST (DetectorBand, OnlyTonesInsideTheBandOpenTheGate)
{
    // -36 dBFS: well above the -45 dB threshold inside the band, and below it once a tone
    // outside the band has passed the detector's filters.
    const double amplitude = 0.016;

    const struct
    {
        double frequency;
        bool opens;
    } cases[] = {
        { 60.0, false }, { 150.0, false }, { 400.0, true }, { 550.0, true }, { 750.0, true }, { 2500.0, false }, { 8000.0, false }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.frequency) + " Hz");
        const auto tone = TestSignals::sine (sampleRate, 1.0, c.frequency, amplitude);
        const auto out = rideTone (c.frequency, amplitude);

        if (c.opens)
        {
            double peak = 0.0;

            for (size_t i = out.size() * 3 / 4; i < out.size(); ++i)
                peak = std::max (peak, std::abs (out[i]));

            EXPECT_GT (peak, amplitude * 5.0); // raised by the +20 dB the riding allows at most
        }
        else
        {
            // Untouched, apart from samples so close to a zero crossing that they count as silence.
            auto expected = tone;

            for (auto& sample : expected)
                if (std::abs (sample) < 1.0e-8)
                    sample = 0.0;

            EXPECT_EQ (out, expected);
        }
    }
}

#include "GainDips.h"

#include <algorithm>
#include <cmath>

GainDips::GainDips (double sampleRate)
    : hold ((int) std::lround (holdSeconds * sampleRate))
    , ramp (juce::jmax (1, (int) std::lround (rampSeconds * sampleRate)))
{
}

void GainDips::deepen (juce::int64 start, int length, double byDb)
{
    // A spot that a dip already covers did not follow it down as far as the dip went: the
    // encoder does something of its own there, so it goes down twice as far this time.
    for (auto& dip : dips)
        if (start < dip.start + dip.length + hold && dip.start - hold < start + length)
        {
            const juce::int64 end = juce::jmax (dip.start + dip.length, start + length);
            dip.start = juce::jmin (dip.start, start);
            dip.length = (int) (end - dip.start);
            dip.depthDb += 2.0 * byDb;
            return;
        }

    const auto at =
        std::lower_bound (dips.begin(), dips.end(), start, [] (const Dip& dip, juce::int64 frame) { return dip.start < frame; });
    dips.insert (at, { start, length, byDb });
}

void GainDips::apply (juce::AudioBuffer<float>& buffer, int channels, juce::int64 firstFrame, int numSamples) const noexcept
{
    const auto pi = 3.14159265358979323846;
    const juce::int64 end = firstFrame + numSamples;

    for (const auto& dip : dips)
    {
        const juce::int64 first = dip.start - hold, last = dip.start + dip.length - 1 + hold;
        const juce::int64 from = juce::jmax (firstFrame, first - ramp);
        const juce::int64 to = juce::jmin (end, last + 1 + ramp);

        for (juce::int64 frame = from; frame < to; ++frame)
        {
            // Depth in dB eased in and out over the ramps: full across the stretch and its hold.
            const juce::int64 outside = frame < first ? first - frame : frame - last;
            const double share = outside <= 0 ? 1.0 : 0.5 + 0.5 * std::cos (pi * (double) outside / (ramp + 1));
            const auto gain = (float) std::pow (10.0, -dip.depthDb * share / 20.0);

            for (int channel = 0; channel < channels; ++channel)
                buffer.getWritePointer (channel)[frame - firstFrame] *= gain;
        }
    }
}

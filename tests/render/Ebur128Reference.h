/*
 * Measures a whole buffer with libebur128 in a single pass, giving integrated loudness, loudness
 * range, and the highest true peak over all channels in dBTP. The samples are interleaved frame by
 * frame before being added in one call, and the meter is released before the reading is returned.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <ebur128.h>

#include <vector>

/** libebur128's own reading of a whole buffer, true peak included: the yardstick for the tool's meters. */
struct Ebur128Reference
{
    double integratedLufs = 0.0, rangeLu = 0.0, truePeakDbtp = 0.0;

    static Ebur128Reference measure (const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        const auto channels = audio.getNumChannels();
        auto* meter =
            ebur128_init ((unsigned int) channels, (unsigned long) sampleRate, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
        /* ebur128_add_frames_float takes frames with their channels side by side, so sample i of
           channel c goes to position i * channels + c. */
        std::vector<float> interleaved ((size_t) (audio.getNumSamples() * channels));

        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int channel = 0; channel < channels; ++channel)
                interleaved[(size_t) (i * channels + channel)] = audio.getSample (channel, i);

        ebur128_add_frames_float (meter, interleaved.data(), (size_t) audio.getNumSamples());
        Ebur128Reference reading;
        ebur128_loudness_global (meter, &reading.integratedLufs);
        ebur128_loudness_range (meter, &reading.rangeLu);
        double peak = 0.0;

        /* True peak is read for each channel, and the largest linear value is kept. */
        for (unsigned int channel = 0; channel < (unsigned int) channels; ++channel)
        {
            double channelPeak = 0.0;
            ebur128_true_peak (meter, channel, &channelPeak);
            peak = std::max (peak, channelPeak);
        }

        ebur128_destroy (&meter);
        /* The -400 dB floor turns a silent buffer's peak of 0 into -400 rather than minus
           infinity. */
        reading.truePeakDbtp = juce::Decibels::gainToDecibels (peak, -400.0);
        return reading;
    }
};

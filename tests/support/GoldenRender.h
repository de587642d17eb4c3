#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The sound itself, pinned: speech-like material with a louder side-chain, rendered at
    48 kHz in 512-frame blocks with fixed settings, and the stored result of that render
    from the reference build (tests/data/golden-render-48k-stereo.f32). The processor, each
    plug-in format and each platform's build must reproduce it within float rounding.
    KALVOREN_REGENERATE_GOLDEN=1 makes the processor's test rewrite it (only for a
    deliberate change of sound).
*/
struct GoldenRender
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    // Normalised values of Level, Sense, Amount and Side Chain; Enable stays on.
    static constexpr float level = 0.25f, sense = 0.2f, amount = 0.6f, sideChain = 0.5f;

    /** Main pair on channels 0-1, side-chain pair on channels 2-3. */
    static juce::AudioBuffer<float> input();

    static bool regenerationRequested();

    /** Replaces the stored render with the first two channels of output. */
    static void store (const juce::AudioBuffer<float>& output);

    /** Fails the current test where the first two channels of output differ from the stored
        render by more than float rounding. */
    static void expectMatchesStored (const juce::AudioBuffer<float>& output);

    /** How many samples of the first two channels of output differ from the stored render
        in any bit; -1 if the stored render is missing or of another length. */
    static int samplesDifferingFromStored (const juce::AudioBuffer<float>& output);
};

#pragma once

#include "LoudnessTarget.h"
#include "RenderSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

/**
    What a run will do, worked out and checked before any audio is written: every input
    readable, every output name free and distinct from every input, the side-chain at the
    inputs' sample rate, the saved state read. A run whose plan fails touches no file.
*/
class RenderPlan
{
public:
    struct Target
    {
        juce::File input, output;
        std::optional<juce::File> plot;
        juce::String formatName; // "wav" or "flac"
        int bitDepth = 16;
        double sampleRate = 0.0;
        int channels = 0;
        juce::int64 length = 0; // the frames the file holds
        juce::int64 headerLength = 0; // the frames its header claims, where it claims more
        /** The true-peak limiter's ceiling, where it runs: with a loudness target, for
            fixed-point outputs, and when asked for. */
        std::optional<double> limiterCeilingDbtp;
    };

    /** Fills the plan from the settings, or fails with one line naming the problem. */
    static juce::Result create (const RenderSettings& settings, RenderPlan& plan);

    /** Registers WAV, AIFF, FLAC and Ogg Vorbis. */
    static void registerFormats (juce::AudioFormatManager& manager);

    juce::Array<Target> targets;
    std::optional<juce::File> sideChain;
    int sideChainChannels = 0;
    juce::File plugin;
    std::optional<juce::File> stateFile;
    juce::MemoryBlock state;
    std::optional<juce::File> saveState;
    std::optional<juce::File> report;
    std::optional<LoudnessTarget> loudness; // a gain after the ride, when asked for
    std::vector<RenderSettings::ParameterValue> parameters;
    int blockSize = 512;
    bool force = false;

private:
    juce::Result addTarget (const RenderSettings&, const juce::File& input, juce::AudioFormatManager&);
    static juce::Result readInput (const juce::File& input, juce::AudioFormatManager&, std::unique_ptr<juce::AudioFormatReader>&, Target&);
    juce::Result checkSideChainRate (const Target&, juce::AudioFormatManager&) const;
    static juce::Result chooseOutput (const RenderSettings&, Target&);
    static juce::Result choosePlot (const RenderSettings&, Target&);
    static juce::Result chooseBitDepth (const RenderSettings&, const juce::AudioFormatReader&, Target&);
    void chooseLimiter (const RenderSettings&, Target&) const;
    juce::Result checkOutputs (const RenderSettings&) const;

    static juce::String describe (const juce::File&);
    static bool isSameFile (const juce::File& a, const juce::File& b);
};

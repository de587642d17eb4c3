#pragma once

#include "LoudnessTarget.h"
#include "MediaFormatChoice.h"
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
        juce::String formatName; // the output's extension: "wav", "flac", "mp3", "m4a", "opus", "mp4"...
        int bitDepth = 16; // 32 (float, unrounded) for outputs FFmpeg encodes
        std::optional<MediaInput::Info> media; // for inputs FFmpeg reads; decoded before the ride
        std::optional<MediaFormatChoice> encoding; // for outputs FFmpeg writes
        bool fromStandardInput = false, toStandardOutput = false;
        double sampleRate = 0.0;
        int channels = 0;
        juce::int64 length = 0; // the frames the file holds; for FFmpeg's inputs an estimate until decoded
        juce::int64 headerLength = 0; // the frames its header claims, where it claims more
        /** The true-peak limiter's ceiling, where it runs: with a loudness target, for
            fixed-point outputs, and when asked for. */
        std::optional<double> limiterCeilingDbtp;
    };

    /** Fills the plan from the settings, or fails with one line naming the problem. */
    static juce::Result create (const RenderSettings& settings, RenderPlan& plan);

    /** Registers WAV, AIFF, FLAC and Ogg Vorbis; FFmpeg's libraries read the rest. */
    static void registerFormats (juce::AudioFormatManager& manager);

    /** How an input or output is named to the user. */
    static juce::String describeInput (const Target&);
    static juce::String describeOutput (const Target&);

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
    int audioStream = 0; // which of an FFmpeg input's audio streams
    bool force = false;
    int standardOutput = -1; // where "-o -" writes, once the tool's own printing has moved to standard error
    /** Standard input, read to its end first, so it is read as a file is. */
    std::shared_ptr<juce::TemporaryFile> standardInputCopy;

private:
    juce::Result addTarget (const RenderSettings&, const juce::File& input, juce::AudioFormatManager&);
    static juce::Result readInput (const juce::File& input,
                                   const RenderSettings&,
                                   juce::AudioFormatManager&,
                                   std::unique_ptr<juce::AudioFormatReader>&,
                                   Target&);
    juce::Result copyStandardInput();
    juce::Result checkSideChainRate (const Target&, juce::AudioFormatManager&) const;
    static juce::Result chooseOutput (const RenderSettings&, Target&);
    static juce::Result choosePlot (const RenderSettings&, Target&);
    static juce::Result chooseEncoding (const RenderSettings&, Target&);
    static juce::Result chooseBitDepth (const RenderSettings&, const juce::AudioFormatReader*, Target&);
    void chooseLimiter (const RenderSettings&, Target&) const;
    juce::Result checkOutputs (const RenderSettings&) const;

    static juce::String describe (const juce::File&);
    static bool isSameFile (const juce::File& a, const juce::File& b);
};

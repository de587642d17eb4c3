#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Everything the command line asked for, with paths already made absolute. */
struct RenderSettings
{
    /** A parameter value in the units the user typed, for the parameter of that name. */
    struct ParameterValue
    {
        juce::String parameterName;
        double value = 0.0;
        bool normalised = false;
    };

    juce::Array<juce::File> inputs;
    bool inputFromStandardInput = false; // "-" as the input
    std::optional<juce::File> output;
    bool outputToStandardOutput = false; // "-o -"
    bool outputIsFolder = false; // the output was written with a trailing slash
    std::optional<juce::File> sideChainFile;
    std::optional<juce::File> pluginFile;
    std::optional<juce::File> stateFile;
    std::optional<juce::File> saveStateFile;
    std::optional<juce::File> plotFile;
    std::optional<juce::File> reportFile;

    /** Loudness delivery as typed: a preset name, and explicit values that override it. */
    juce::String loudnessPreset;
    std::optional<double> loudnessLufs, truePeakCeilingDbtp;
    std::optional<bool> limiter; // --limiter on|off as typed

    /** Applied in order after any saved state, so they override it. */
    std::vector<ParameterValue> parameters;

    juce::String format; // one of MediaFormatChoice::formatNames(), or empty for: as the output name or input says
    juce::int64 bitRate = 0; // bits per second of lossy outputs; 0 keeps the input's or a default
    int audioStream = 0; // which of the input's audio streams, from 0
    int bitDepth = 0; // 0 keeps the input's bit depth
    int blockSize = 512;
    int jobs = 0; // 0 uses every core
    bool force = false;
    bool quiet = false;
    bool showHelp = false;
    bool showVersion = false;
};

#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** What kalvoren-live's command line asked for. */
struct LiveOptions
{
    /** A value for one of the plug-in's parameters, in its own units ("-6 dB"). */
    struct ParameterValue
    {
        juce::String parameterName;
        double value = 0.0;
        double normalised = 0.0;
    };

    bool headless = false;
    bool showHelp = false;
    bool showVersion = false;
    std::optional<juce::File> stateFile;

    /** Applied after the saved state, in the order given. */
    std::vector<ParameterValue> parameters;

    /** Relative paths are read from the working directory. */
    static juce::Result parse (const juce::StringArray& arguments, const juce::File& workingDirectory, LiveOptions& options);

    static juce::String getUsage();
};

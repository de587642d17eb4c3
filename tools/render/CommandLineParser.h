#pragma once

#include "RenderSettings.h"

#include <functional>
#include <vector>

class ParameterScale;

/** Turns the command line into RenderSettings, or into one line saying what is wrong with it. */
class CommandLineParser
{
public:
    explicit CommandLineParser (juce::File workingDirectory);

    juce::Result parse (const juce::StringArray& arguments, RenderSettings& settings) const;

    /** The help text, with one line per option of the option table. The manual page and the
        bash completion are made from it. */
    static juce::String getUsage();

private:
    /** One option: its names, the placeholder of its value (empty for a flag), its help
        (lines after the first continue it), and what it does to the settings. */
    struct Option
    {
        juce::String name, shortName, valueName, help;
        std::function<juce::Result (const CommandLineParser&, const juce::String& value, RenderSettings&)> apply;
    };

    static const std::vector<Option>& options();
    static const Option* findOption (const juce::String& name);

    juce::Result parseFile (const juce::String& name, const juce::String& value, std::optional<juce::File>& file) const;

    static juce::Result parseLoudness (const juce::String& name,
                                       const juce::String& value,
                                       const juce::String& what,
                                       const juce::String& unit,
                                       double minimum,
                                       double maximum,
                                       std::optional<double>& result);
    static juce::Result parseParameter (const juce::String& value, RenderSettings& settings);
    static juce::Result parseNumber (const juce::String& name, const juce::String& value, const ParameterScale& scale, double& result);
    static juce::Result parseInteger (const juce::String& name, const juce::String& value, int minimum, int maximum, int& result);

    juce::File workingDirectory;
};

#pragma once

#include "RenderSettings.h"

class ParameterScale;

/** Turns the command line into RenderSettings, or into one line saying what is wrong with it. */
class CommandLineParser
{
public:
    explicit CommandLineParser (juce::File workingDirectory);

    juce::Result parse (const juce::StringArray& arguments, RenderSettings& settings) const;

    static juce::String getUsage();

private:
    juce::Result parseOption (const juce::String& name, const juce::String& value, RenderSettings& settings) const;
    juce::Result parseFile (const juce::String& name, const juce::String& value, std::optional<juce::File>& file) const;

    static bool takesValue (const juce::String& name);
    static juce::Result parseNumber (const juce::String& name, const juce::String& value, const ParameterScale& scale, double& result);
    static juce::Result parseInteger (const juce::String& name, const juce::String& value, int minimum, int maximum, int& result);

    juce::File workingDirectory;
};

#pragma once

#include "RenderSettings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>

/**
    What the window lets a person choose, remembered between runs in a properties file under
    the user's configuration folder: the delivery target, the plug-in's four settings in their
    own units, where the outputs go and their format. A first run starts on the Podcast target
    with the plug-in's defaults. Turns into the command line's RenderSettings for one input,
    so the window renders exactly what kalvoren-render would.
*/
class LevelerSettings
{
public:
    /** A delivery target: one of the render core's presets, or none (level only). */
    struct Target
    {
        juce::String presetName; // empty: level only
        juce::String label;
    };

    /** A format the outputs can take: empty name keeps the input's. */
    struct Format
    {
        juce::String name, label;
    };

    static const juce::Array<Target>& targets();
    static const juce::Array<Format>& formats();

    static juce::File defaultFile();

    explicit LevelerSettings (const juce::File& file = defaultFile());

    void save();

    juce::String targetPreset = "podcast";
    std::array<double, 4> parameterValues {};
    std::optional<juce::File> outputFolder; // nothing: beside each input
    juce::String formatName;

    /** The settings kalvoren-render would be given for this one input. */
    RenderSettings forInput (const juce::File& input, const juce::File& plotFolder) const;

private:
    juce::PropertiesFile properties;
};

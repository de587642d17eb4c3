/*
 * Loads and saves the leveler's choices in an XML properties file and turns them into
 * RenderSettings for one input. The constructor accepts each saved value only if it is valid: a
 * known target or format, an in-range parameter, an absolute folder. Otherwise it keeps the
 * default. save writes every value back but writes the file only when something changed, and
 * forInput builds one render's settings from the current values.
 */
#include "LevelerSettings.h"

#include "LoudnessTarget.h"
#include "MediaFormatChoice.h"
#include "engine/ParameterTable.h"

namespace
{
juce::PropertiesFile::Options propertiesOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1; // saved when asked, and when the window closes
    return options;
}

juce::String describePreset (const juce::String& label, const juce::String& name)
{
    const auto* preset = LoudnessTarget::findPreset (name);
    jassert (preset != nullptr);
    // Preset figures print as whole numbers, giving labels of the form "Podcast (N LUFS, M dBTP)".
    return label + " (" + juce::String (preset->integratedLufs, 0) + " LUFS, " + juce::String (preset->truePeakDbtp, 0) + " dBTP)";
}

const juce::String targetKey = "target", outputFolderKey = "outputFolder", formatKey = "format";
} // namespace

const juce::Array<LevelerSettings::Target>& LevelerSettings::targets()
{
    static const juce::Array<Target> all {
        Target { "podcast", describePreset ("Podcast", "podcast") },
        Target { "streaming", describePreset ("Streaming", "streaming") },
        Target { "ebu", describePreset ("Broadcast EBU R128", "ebu") },
        Target { {}, "Level only" },
    };
    return all;
}

const juce::Array<LevelerSettings::Format>& LevelerSettings::formats()
{
    static const auto all = []
    {
        // The first entry has an empty name and keeps the input's own format; an empty or missing
        // saved value matches it.
        juce::Array<Format> list { Format { {}, "As the input" } };

        for (const auto& name : MediaFormatChoice::formatNames())
            list.add (Format { name, name.toUpperCase() });

        return list;
    }();
    return all;
}

juce::File LevelerSettings::defaultFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("VARNE-AUDIO")
        .getChildFile ("Kalvoren Leveler.settings");
}

LevelerSettings::LevelerSettings (const juce::File& file)
    : properties (file, propertiesOptions())
{
    // The current target is the fallback, so a missing key leaves it unchanged, and a saved name
    // that is not among targets() is ignored.
    const auto savedTarget = properties.getValue (targetKey, targetPreset);

    for (const auto& target : targets())
        if (target.presetName == savedTarget)
            targetPreset = savedTarget;

    for (size_t i = 0; i < ParameterTable::floatParameters.size(); ++i)
    {
        const auto& parameter = *ParameterTable::floatParameters[i];
        const double fallback = parameter.toUnits (parameter.defaultValue);
        const double saved = properties.getDoubleValue (parameter.id, fallback);
        // Values are kept in units; a saved value outside the parameter's unit range, or a missing
        // one, falls back to its default converted to units.
        const bool inRange = saved >= parameter.unitMinimum && saved <= parameter.unitMaximum;
        parameterValues[i] = inRange ? saved : fallback;
    }

    // Only an absolute path becomes the output folder; an empty or relative one leaves no folder
    // chosen.
    if (const auto folder = properties.getValue (outputFolderKey); juce::File::isAbsolutePath (folder))
        outputFolder = juce::File (folder);

    const auto savedFormat = properties.getValue (formatKey);

    for (const auto& format : formats())
        if (format.name == savedFormat)
            formatName = savedFormat;
}

void LevelerSettings::save()
{
    properties.setValue (targetKey, targetPreset);

    for (size_t i = 0; i < ParameterTable::floatParameters.size(); ++i)
        properties.setValue (ParameterTable::floatParameters[i]->id, parameterValues[i]);

    // With no folder chosen, an empty string is written, which the constructor reads back as none
    // because it is not absolute.
    properties.setValue (outputFolderKey, outputFolder.has_value() ? outputFolder->getFullPathName() : juce::String());
    properties.setValue (formatKey, formatName);
    properties.saveIfNeeded();
}

RenderSettings LevelerSettings::forInput (const juce::File& input, const juce::File& plotFolder) const
{
    RenderSettings settings;
    settings.inputs.add (input);
    settings.loudnessPreset = targetPreset;
    settings.format = formatName;
    settings.plotFile = plotFolder;
    // Existing outputs are asked about before the run; the plan still refuses to write over an input.
    settings.force = true;

    // A folder chosen to be the input's own gets the name an output beside the input gets.
    if (outputFolder.has_value() && *outputFolder != input.getParentDirectory())
    {
        settings.output = outputFolder;
        settings.outputIsFolder = true;
    }

    for (size_t i = 0; i < ParameterTable::floatParameters.size(); ++i)
        settings.parameters.push_back ({ ParameterTable::floatParameters[i]->name, parameterValues[i], false });

    return settings;
}

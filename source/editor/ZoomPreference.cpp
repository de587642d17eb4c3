#include "ZoomPreference.h"

#include <algorithm>

namespace
{
constexpr auto zoomKey = "editorZoomPercent";

std::unique_ptr<juce::PropertiesFile> openSettings (const juce::File& file)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // Written only when the user picks a zoom, never from a timer.
    options.millisecondsBeforeSaving = -1;
    return std::make_unique<juce::PropertiesFile> (file, options);
}

bool isChoice (int percent)
{
    return std::find (ZoomPreference::choices.begin(), ZoomPreference::choices.end(), percent) != ZoomPreference::choices.end();
}
} // namespace

ZoomPreference::ZoomPreference()
    : ZoomPreference (defaultFile())
{
}

ZoomPreference::ZoomPreference (const juce::File& settingsFile)
    : file (settingsFile)
{
}

juce::File ZoomPreference::defaultFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("VARNE-AUDIO").getChildFile ("Kalvoren.settings");
}

int ZoomPreference::load() const
{
    if (! file.existsAsFile())
        return 100;

    const auto stored = openSettings (file)->getValue (zoomKey);
    const auto percent = stored.getIntValue();

    // Anything else in the file (edited by hand, or by a later version) is ignored, not trusted.
    return stored == juce::String (percent) && isChoice (percent) ? percent : 100;
}

bool ZoomPreference::save (int percent) const
{
    jassert (isChoice (percent));
    auto settings = openSettings (file);
    settings->setValue (zoomKey, percent);
    return settings->saveIfNeeded();
}

#include "ZoomPreference.h"

#include "processor/UntrustedXml.h"

#include <algorithm>

namespace
{
constexpr auto rootTag = "PROPERTIES";
constexpr auto valueTag = "VALUE";
constexpr auto zoomKey = "editorZoomPercent";

// The file holds one short line of XML; anything much larger is not the product's.
constexpr juce::int64 largestFileBytes = 4096;

bool isChoice (int percent)
{
    return std::find (ZoomPreference::choices.begin(), ZoomPreference::choices.end(), percent) != ZoomPreference::choices.end();
}

void logFailedSave (const juce::File& file, const juce::String& reason)
{
    juce::Logger::writeToLog ("Kalvoren: the zoom could not be saved to " + file.getFullPathName() + ": " + reason);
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
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("VARNE-AUDIO")
        .getChildFile ("Kalvoren.settings");
}

int ZoomPreference::load() const
{
    // A pipe or a device reads as size 0 and is never opened, so nothing can block here.
    const auto size = file.getSize();

    if (size <= 0 || size > largestFileBytes)
        return defaultPercent;

    juce::FileInputStream in (file);
    juce::MemoryBlock data;

    if (in.failedToOpen() || in.readIntoMemoryBlock (data, largestFileBytes + 1) > (size_t) largestFileBytes
        || ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data.getData()), (int) data.getSize()))
        return defaultPercent;

    const auto xml = UntrustedXml::parseDocument (juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize()));

    if (xml == nullptr || ! xml->hasTagName (rootTag))
        return defaultPercent;

    const auto* value = xml->getChildByAttribute ("name", zoomKey);

    if (value == nullptr || ! value->hasTagName (valueTag))
        return defaultPercent;

    const auto stored = value->getStringAttribute ("val");
    const auto percent = stored.getIntValue();

    // Anything else in the file (edited by hand, or by a later version) is ignored, not trusted.
    return stored == juce::String (percent) && isChoice (percent) ? percent : defaultPercent;
}

bool ZoomPreference::save (int percent) const
{
    jassert (isChoice (percent));

    juce::XmlElement settings (rootTag);
    auto* value = settings.createNewChildElement (valueTag);
    value->setAttribute ("name", zoomKey);
    value->setAttribute ("val", percent);

    if (const auto folder = file.getParentDirectory().createDirectory(); folder.failed())
    {
        logFailedSave (file, folder.getErrorMessage());
        return false;
    }

    // Written in place, so the file keeps its permissions: one the user made read-only stays
    // read-only, and the save fails.
    juce::FileOutputStream out (file);

    if (out.failedToOpen())
    {
        logFailedSave (file, out.getStatus().getErrorMessage());
        return false;
    }

    out.setPosition (0);
    out.truncate();
    settings.writeTo (out);
    out.flush();

    if (out.getStatus().failed())
    {
        logFailedSave (file, out.getStatus().getErrorMessage());
        return false;
    }

    return true;
}

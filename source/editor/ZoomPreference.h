#pragma once

#include <juce_core/juce_core.h>

#include <array>

/**
    The editor zoom the user chose, remembered for that user on this machine in a small
    settings file of the user's own (never in the plug-in's saved state, so projects stay
    the same whoever opens them). Every new editor starts at the remembered zoom.

    The file is one short XML document, read only up to a few kilobytes and through the
    guard against hostile XML, so whatever it holds the editor opens at once, at 100 % when
    the file holds nothing usable.
*/
class ZoomPreference
{
public:
    /** The zooms the user can choose, in percent. */
    static constexpr std::array<int, 4> choices { 100, 150, 200, 300 };

    static constexpr int defaultPercent = 100;

    /** Keeps the setting in the user's settings folder. */
    ZoomPreference();

    /** Keeps the setting in the given file instead. */
    explicit ZoomPreference (const juce::File& settingsFile);

    /** The user's settings file: Kalvoren.settings in a VARNE-AUDIO folder of the user's application data. */
    static juce::File defaultFile();

    /** The remembered zoom in percent; 100 when none is stored or what is stored is not one of the choices. */
    int load() const;

    /** Remembers a zoom, one of the choices; answers whether it was written. A save that
        fails is reported in the log. */
    bool save (int percent) const;

private:
    juce::File file;
};

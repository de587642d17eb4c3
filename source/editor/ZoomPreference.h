#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>

/**
    The editor zoom the user chose, remembered for that user on this machine in a small
    settings file of the user's own (never in the plug-in's saved state, so projects stay
    the same whoever opens them). Every new editor starts at the remembered zoom.
*/
class ZoomPreference
{
public:
    /** The zooms the user can choose, in percent. */
    static constexpr std::array<int, 4> choices { 100, 150, 200, 300 };

    /** Keeps the setting in the user's settings folder. */
    ZoomPreference();

    /** Keeps the setting in the given file instead. */
    explicit ZoomPreference (const juce::File& settingsFile);

    /** The user's settings file: Kalvoren.settings in a VARNE-AUDIO folder of the user's application data. */
    static juce::File defaultFile();

    /** The remembered zoom in percent; 100 when none is stored or what is stored is not one of the choices. */
    int load() const;

    /** Remembers a zoom, one of the choices; answers whether it was written. */
    bool save (int percent) const;

private:
    juce::File file;
};

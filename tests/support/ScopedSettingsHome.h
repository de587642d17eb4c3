#pragma once

#include <juce_core/juce_core.h>

/**
    Points HOME at a fresh temporary folder for its lifetime, so whatever the plug-in keeps
    in the user's settings folder (on Linux under ~/.config) goes there instead of into the
    real user's settings, and every run starts without any. HOME is restored and the folder
    deleted afterwards. Windows keeps its settings folder elsewhere; there it changes nothing.
*/
class ScopedSettingsHome
{
public:
    ScopedSettingsHome();
    ~ScopedSettingsHome();

    ScopedSettingsHome (const ScopedSettingsHome&) = delete;
    ScopedSettingsHome& operator= (const ScopedSettingsHome&) = delete;

    const juce::File& folder() const noexcept { return home; }

private:
    juce::File home;
    juce::String previousHome;
    bool hadHome = false;
};

/*
 * Outside Windows, points HOME at a new temporary directory for the object's lifetime. On
 * destruction it restores the earlier value, or its absence, and deletes the directory. On Windows
 * both steps do nothing.
 */
#include "ScopedSettingsHome.h"

#include <cstdlib>

ScopedSettingsHome::ScopedSettingsHome()
{
#if ! defined(_WIN32)
    home = juce::File::createTempFile ("kalvoren-home");
    home.createDirectory();

    if (const char* current = std::getenv ("HOME"))
    {
        hadHome = true;
        previousHome = juce::CharPointer_UTF8 (current);
    }

    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
#endif
}

ScopedSettingsHome::~ScopedSettingsHome()
{
#if ! defined(_WIN32)
    if (hadHome)
        setenv ("HOME", previousHome.toRawUTF8(), 1);
    else
        unsetenv ("HOME");

    home.deleteRecursively();
#endif
}

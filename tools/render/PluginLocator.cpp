/*
 * Chooses the plug-in file to host and turns a refused load into a reason a user can read.
 * findDefault takes the first entry of getCandidates that exists as a file. diagnoseLoadFailure
 * checks existence and extension before opening the file with the dynamic loader itself.
 */
#include "PluginLocator.h"

#include <dlfcn.h>

juce::Array<juce::File> PluginLocator::getCandidates()
{
    const auto executableFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    return {
        executableFolder.getChildFile ("Kalvoren.so"),
        executableFolder.getChildFile ("../lib/vst/Kalvoren.so"),
        juce::File (KALVOREN_BUILT_PLUGIN),
        juce::File ("~/.vst/Kalvoren.so"),
    };
}

juce::File PluginLocator::findDefault()
{
    for (const auto& candidate : getCandidates())
        if (candidate.existsAsFile())
            return candidate;

    // Falls back to the build path even when it is missing, so the later load fails on a named
    // file.
    return juce::File (KALVOREN_BUILT_PLUGIN);
}

juce::String PluginLocator::diagnoseLoadFailure (const juce::File& plugin)
{
    if (! plugin.existsAsFile())
        return plugin.isDirectory() ? "is a folder, not a VST2 plug-in" : "no such file";

    if (! plugin.hasFileExtension (".so"))
        return "not a VST2 plug-in (expected a .so file)";

    // Only reached after JUCE has refused the file, to say why in the user's terms.
    auto* handle = dlopen (plugin.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const char* reason = dlerror();
        return "cannot be loaded: " + juce::String (reason != nullptr ? reason : "unknown reason");
    }

    // Either exported name counts as an entry point.
    const bool hasEntryPoint = dlsym (handle, "VSTPluginMain") != nullptr || dlsym (handle, "main") != nullptr;
    dlclose (handle);

    return hasEntryPoint ? "its VST2 entry point returned no plug-in"
                         : "not a VST2 plug-in (no VSTPluginMain entry point)";
}

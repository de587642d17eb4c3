/*
 * Builds an ordered list of places the plug-in file may be, picks the first that exists, and,
 * after loading has failed, turns the cause into a message for an error line. getCandidates()
 * feeds findDefault(), and diagnoseLoadFailure() calls findDefault() to tell whether a missing
 * file is the fallback guess, in which case it lists every folder searched.
 */
#include "PluginLocator.h"

#include <dlfcn.h>

namespace
{
constexpr const char* pluginFileName = "Kalvoren.so";
constexpr const char* userFolder = "~/.vst";
} // namespace

juce::Array<juce::File> PluginLocator::getCandidates()
{
    const auto executableFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    // The second folder is resolved from the program's own folder, so a program in /usr/local/bin
    // looks in /usr/local/lib/vst.
    juce::Array<juce::File> folders { executableFolder, executableFolder.getChildFile ("../lib/vst") };

    // VST_PATH is split on colons; empty entries from "a::b" or a trailing colon are skipped, and
    // relative entries are taken from the current working directory.
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("VST_PATH", {}), ":", {}))
        if (folder.isNotEmpty())
            folders.add (juce::File::getCurrentWorkingDirectory().getChildFile (folder));

    for (const auto* folder : { userFolder, "/usr/local/lib/vst", "/usr/lib/vst" })
        folders.add (juce::File (folder));

    juce::Array<juce::File> candidates;

    // Duplicates, such as VST_PATH naming /usr/lib/vst again, keep only their first, earlier
    // position.
    for (const auto& folder : folders)
        candidates.addIfNotAlreadyThere (folder.getChildFile (pluginFileName));

    return candidates;
}

juce::File PluginLocator::findDefault()
{
    for (const auto& candidate : getCandidates())
        if (candidate.existsAsFile())
            return candidate;

    return juce::File (userFolder).getChildFile (pluginFileName);
}

juce::String PluginLocator::diagnoseLoadFailure (const juce::File& plugin)
{
    if (! plugin.existsAsFile())
    {
        if (plugin.isDirectory())
            return "is a folder, not a VST2 plug-in";

        if (plugin == findDefault())
            return juce::String ("no such file, and no ") + pluginFileName
                   + " beside the program, in ../lib/vst from its folder, in VST_PATH, ~/.vst, /usr/local/lib/vst or /usr/lib/vst; name one with --plugin";

        return "no such file";
    }

    // Checked before dlopen so a file of another kind never reaches the dynamic loader.
    if (! plugin.hasFileExtension (".so"))
        return "not a VST2 plug-in (expected a .so file)";

    // Only reached after JUCE has refused the file, to say why in the user's terms.
    auto* handle = dlopen (plugin.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const char* reason = dlerror();
        return "cannot be loaded: " + juce::String (reason != nullptr ? reason : "unknown reason");
    }

    // Either symbol means the library loaded and exposes an entry point, so the refusal came from
    // that entry point returning nothing.
    const bool hasEntryPoint = dlsym (handle, "VSTPluginMain") != nullptr || dlsym (handle, "main") != nullptr;
    dlclose (handle);

    return hasEntryPoint ? "its VST2 entry point returned no plug-in" : "not a VST2 plug-in (no VSTPluginMain entry point)";
}

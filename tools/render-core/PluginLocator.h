#pragma once

#include <juce_core/juce_core.h>

/** Finds the Kalvoren.so to host when the command line names none, and explains load failures. */
class PluginLocator
{
public:
    /** The first of getCandidates() that exists; where none does, the one in the user's own
        plug-in folder, which diagnoseLoadFailure() then explains. */
    static juce::File findDefault();

    /** The places findDefault() looks, in order: beside the program (in a build tree the build
        links the plug-in there), the lib/vst folder of the prefix the program is installed
        under, each folder of VST_PATH, then ~/.vst, /usr/local/lib/vst and /usr/lib/vst. */
    static juce::Array<juce::File> getCandidates();

    /** Why the dynamic loader or the entry point lookup refuses a file, for an error line. */
    static juce::String diagnoseLoadFailure (const juce::File& plugin);
};

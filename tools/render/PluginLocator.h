#pragma once

#include <juce_core/juce_core.h>

/** Finds the Kalvoren.so to host when the command line names none, and explains load failures. */
class PluginLocator
{
public:
    /** Beside the executable, then an installed lib/vst folder, then the one built with the tool. */
    static juce::File findDefault();

    /** The places findDefault() looks, in order. */
    static juce::Array<juce::File> getCandidates();

    /** Why the dynamic loader or the entry point lookup refuses a file, for an error line. */
    static juce::String diagnoseLoadFailure (const juce::File& plugin);
};

#pragma once

#include <juce_core/juce_core.h>

/**
    What the editor learns from, and asks of, the system around the plug-in: the user's
    display language and the default browser. The plug-in uses the system's own; a test
    hands the editor one it controls.
*/
class EditorEnvironment
{
public:
    virtual ~EditorEnvironment() = default;

    /** The user's display language, such as "ja-JP". */
    virtual juce::String getDisplayLanguage() const = 0;

    /** Opens a page in the user's default browser; a failure is not reported. */
    virtual void openInBrowser (const juce::URL& page) const = 0;

    /** The environment of the running system. */
    static const EditorEnvironment& system();
};

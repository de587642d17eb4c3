#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class EditorEnvironment;

/**
    The About window and the update prompt: their texts in the user's language and the
    prompt's flow. While an update is available the prompt comes first; "Yes" opens the
    maker's web site, any other answer goes on to the About window.

    The windows live in holders that the editor owns, so they close with the editor.
*/
class AboutWindows
{
public:
    struct AboutText
    {
        juce::String title;
        juce::String message;
    };

    struct PromptText
    {
        juce::String title;
        juce::String message;
        juce::String accept;
        juce::String decline;
    };

    /** Title and eight-line message of the About window for a display language such as "ja-JP". */
    static AboutText aboutTextFor (const juce::String& displayLanguage);

    /** Title, message and button labels of the update prompt for a display language. */
    static PromptText promptTextFor (const juce::String& displayLanguage);

    AboutWindows (std::unique_ptr<juce::AlertWindow>& aboutPanel,
                  std::unique_ptr<juce::AlertWindow>& updatePrompt,
                  const EditorEnvironment&,
                  const juce::URL& site);

    /** Shows the About window, or the update prompt first while an update is available. */
    void show (bool updateAvailable);

private:
    void showAboutWindow (const AboutText&);
    void showUpdatePrompt (const juce::String& language, const AboutText&);
    void answerUpdatePrompt (int result, const AboutText&);

    std::unique_ptr<juce::AlertWindow>& aboutPanel;
    std::unique_ptr<juce::AlertWindow>& updatePrompt;
    const EditorEnvironment& environment;
    const juce::URL site;

    JUCE_DECLARE_NON_COPYABLE (AboutWindows)
};

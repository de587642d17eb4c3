/*
 * Builds the About and update-prompt texts in English or Japanese and shows them as modal alert
 * windows kept in holders the caller owns. show reads the display language once. When an update is
 * available it opens the prompt first, whose answer either opens the site in a browser or falls
 * through to the About window with the same text. Each window replaces what its holder held, and
 * callbacks check a SafePointer before touching a window.
 */
#include "AboutWindows.h"

#include "EditorEnvironment.h"
#include "UpdateChecker.h"

namespace
{
// Any code beginning with "ja", such as "ja-JP", gets Japanese; every other code, an empty one
// included, gets English.
bool isJapanese (const juce::String& displayLanguage) { return displayLanguage.startsWith ("ja"); }
} // namespace

AboutWindows::AboutText AboutWindows::aboutTextFor (const juce::String& language)
{
    const auto rights = juce::String ("Copyright (c) 2026 VARNE-AUDIO. All rights reserved.");
    // The blank line after the version separates it from the credits that follow.
    const auto versionLine = "Version:" + UpdateChecker::version() + "\n\n";

    // fromUTF8 reads the non-ASCII literals as UTF-8 rather than through juce::String's plain char
    // constructor.
    if (isJapanese (language))
        return { juce::String ("Kalvoren") + juce::String::fromUTF8 ("について"),
                 versionLine
                     + juce::String::fromUTF8 ("サウンドデザイン : VARNE-AUDIO Sound Team\n"
                                               "UIデザイン : VARNE-AUDIO Design Team\n"
                                               "開発 : VARNE-AUDIO（ヴァーンオーディオ）\n"
                                               "販売 : ヴァーンオーディオ\n\n")
                     + rights };

    return { "About Kalvoren",
             versionLine
                 + "Sound design : VARNE-AUDIO Sound Team\n"
                   "UI Design : VARNE-AUDIO Design Team\n"
                   "Development : VARNE-AUDIO\n"
                   "Distribute : VARNE-AUDIO\n\n"
                 + rights };
}

AboutWindows::PromptText AboutWindows::promptTextFor (const juce::String& language)
{
    if (isJapanese (language))
        return { juce::String::fromUTF8 ("新しいバージョンのKalvorenがリリースされています"),
                 juce::String::fromUTF8 ("Webサイトから新しいバージョンを入手しますか？ "),
                 juce::String::fromUTF8 ("はい"),
                 juce::String::fromUTF8 ("いいえ") };

    return { "New Kalvoren is released", "Do you want to get the new version ? ", "Yes, open the webpage", "No, check later" };
}

AboutWindows::AboutWindows (std::unique_ptr<juce::AlertWindow>& aboutPanelHolder,
                            std::unique_ptr<juce::AlertWindow>& updatePromptHolder,
                            const EditorEnvironment& environmentToUse,
                            const juce::URL& siteToOpen)
    : aboutPanel (aboutPanelHolder)
    , updatePrompt (updatePromptHolder)
    , environment (environmentToUse)
    , site (siteToOpen)
{
}

void AboutWindows::show (bool updateAvailable)
{
    const auto language = environment.getDisplayLanguage();
    // The About text is built even when the prompt comes first, because declining the prompt shows
    // it.
    const auto about = aboutTextFor (language);

    if (updateAvailable)
        showUpdatePrompt (language, about);
    else
        showAboutWindow (about);
}

void AboutWindows::showAboutWindow (const AboutText& about)
{
    // The previous About window is destroyed before its replacement is made.
    aboutPanel.reset();
    aboutPanel = std::make_unique<juce::AlertWindow> (about.title, about.message, juce::MessageBoxIconType::NoIcon);
    // OK returns 1, which the callback passes on to exitModalState.
    aboutPanel->addButton ("  OK  ", 1);

    // The window may be replaced or destroyed with the editor before its callback runs.
    juce::Component::SafePointer<juce::AlertWindow> window (aboutPanel.get());
    // The last argument is false, so JUCE does not delete the window on dismissal; the holder
    // keeps owning it.
    aboutPanel->enterModalState (true,
                                 juce::ModalCallbackFunction::create (
                                     [window] (int result)
                                     {
                                         // If the holder already destroyed this window, the
                                         // callback does nothing.
                                         if (window != nullptr)
                                         {
                                             window->exitModalState (result);
                                             window->setVisible (false);
                                         }
                                     }),
                                 false);
    // Focus is taken so that keystrokes reach the new window at once.
    aboutPanel->grabKeyboardFocus();
}

void AboutWindows::showUpdatePrompt (const juce::String& language, const AboutText& about)
{
    const auto text = promptTextFor (language);

    updatePrompt.reset();
    updatePrompt = std::make_unique<juce::AlertWindow> (text.title, text.message, juce::MessageBoxIconType::WarningIcon);
    // Accept returns 1 and decline 2. answerUpdatePrompt treats every result other than 1, such as
    // a dismissal, as a decline.
    updatePrompt->addButton (text.accept, 1);
    updatePrompt->addButton (text.decline, 2);

    // A prompt destroyed before its callback runs (replaced, or gone with the editor and so
    // with this object) answers nothing; while it exists, so does this object.
    juce::Component::SafePointer<juce::AlertWindow> prompt (updatePrompt.get());
    // The lambda keeps its own copy of the About text, which is still needed after show has
    // returned.
    updatePrompt->enterModalState (true,
                                   juce::ModalCallbackFunction::create (
                                       [this, prompt, about] (int result)
                                       {
                                           // A replaced prompt is destroyed, so a live SafePointer
                                           // means this window is still the one in the holder that
                                           // answerUpdatePrompt dereferences.
                                           if (prompt != nullptr)
                                               answerUpdatePrompt (result, about);
                                       }),
                                   false);
    updatePrompt->grabKeyboardFocus();
}

void AboutWindows::answerUpdatePrompt (int result, const AboutText& about)
{
    // The prompt is closed and hidden before the browser or the About window opens.
    updatePrompt->exitModalState (result);
    updatePrompt->setVisible (false);

    // The badge stays: every later click asks again.
    if (result == 1)
        environment.openInBrowser (site);
    else
        showAboutWindow (about);
}

/*
 * Tests the About window and the update prompt of the editor through its clicks and the alert
 * windows it opens. A fixture puts a real editor on the desktop with an update check that is
 * refused, and a test environment fixes the display language and records pages instead of opening
 * them. Tests set the language, click the logo or the badge, find alerts by title and press their
 * buttons, pumping the message loop after each step so asynchronous callbacks run. They check that
 * only one modal window shows at a time, that its text follows the language, and that closing the
 * editor takes open windows with it.
 */
#include <gtest/gtest.h>

#include "AlertTestSupport.h"
#include "EditorTestSupport.h"
#include "editor/KalvorenAudioProcessorEditor.h"
#include "processor/KalvorenAudioProcessor.h"

#include <memory>
#include <vector>

using namespace AlertTestSupport;
using namespace EditorTestSupport;

namespace
{
const juce::String englishAboutTitle = "About Kalvoren";
const juce::String englishAboutMessage = "Version:1.1.0\n"
                                         "\n"
                                         "Sound design : VARNE-AUDIO Sound Team\n"
                                         "UI Design : VARNE-AUDIO Design Team\n"
                                         "Development : VARNE-AUDIO\n"
                                         "Distribute : VARNE-AUDIO\n"
                                         "\n"
                                         "Copyright (c) 2026 VARNE-AUDIO. All rights reserved.";
const juce::String japaneseAboutTitle = juce::String::fromUTF8 ("Kalvorenについて");
const juce::String japaneseAboutMessage = juce::String::fromUTF8 ("Version:1.1.0\n"
                                                                  "\n"
                                                                  "サウンドデザイン : VARNE-AUDIO Sound Team\n"
                                                                  "UIデザイン : VARNE-AUDIO Design Team\n"
                                                                  "開発 : VARNE-AUDIO（ヴァーンオーディオ）\n"
                                                                  "販売 : ヴァーンオーディオ\n"
                                                                  "\n"
                                                                  "Copyright (c) 2026 VARNE-AUDIO. All rights reserved.");

struct PromptText
{
    juce::String title, message, yes, no;
};

const PromptText englishPrompt { "New Kalvoren is released",
                                 "Do you want to get the new version ? ",
                                 "Yes, open the webpage",
                                 "No, check later" };
const PromptText japanesePrompt { juce::String::fromUTF8 ("新しいバージョンのKalvorenがリリースされています"),
                                  juce::String::fromUTF8 ("Webサイトから新しいバージョンを入手しますか？ "),
                                  juce::String::fromUTF8 ("はい"),
                                  juce::String::fromUTF8 ("いいえ") };

// Editor-relative points the tests click: one inside the logo, and the centre of the badge button.
const juce::Point<float> logo { 150.0f, 40.0f };
// The badge button has bounds 230, 6, 24, 24, so its centre lies at 230 + 12 = 242 and 6 + 12 =
// 18.
const juce::Point<float> badge { 242.0f, 18.0f };

/** A display language the test sets and a browser that only records the pages it is asked to open. */
class TestEnvironment : public EditorEnvironment
{
public:
    juce::String getDisplayLanguage() const override { return language; }
    // Records the page in full text form instead of opening it, so tests can compare it with the
    // site address.
    void openInBrowser (const juce::URL& page) const override { openedPages.push_back (page.toString (true)); }

    juce::String language = "en-US";
    mutable std::vector<juce::String> openedPages;
};

/** An editor on screen whose update check is refused at once, with the display language and
    the browser under the test's control. */
class AboutPanel : public testing::Test
{
protected:
    void SetUp() override
    {
        // The site, environment and processor are declared before editor, so they are built first
        // and destroyed last.
        editor = std::make_unique<KalvorenAudioProcessorEditor> (processor, site, environment);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // Pumping lets the editor appear and its refused update check finish before a test begins.
        pumpMessages (60);
    }

    void TearDown() override
    {
        editor.reset();
        pumpMessages (30);
        // Any alert still visible after the editor is gone fails the test that left it.
        EXPECT_EQ (countVisibleAlerts(), 0);
    }

    static void press (juce::AlertWindow& alert, const juce::String& text)
    {
        // Clicks every button whose text matches exactly, so the About window's button must be
        // given with its spaces.
        for (auto* button : buttonsOf (alert))
            if (button->getButtonText() == text)
                button->triggerClick();

        // Lets the window close and its result callback run before the test checks anything.
        pumpMessages (60);
    }

    juce::Component* badgeButton() const
    {
        // Finds the badge by its bounds alone, so moving the badge needs this rectangle changed
        // too.
        for (auto* child : editor->getChildren())
            if (child->getBounds() == juce::Rectangle<int> (230, 6, 24, 24))
                return child;

        return nullptr;
    }

    const juce::URL site = refusingSite();
    TestEnvironment environment;
    juce::String& language = environment.language;
    std::vector<juce::String>& openedPages = environment.openedPages;
    KalvorenAudioProcessor processor;
    std::unique_ptr<KalvorenAudioProcessorEditor> editor;
};
} // namespace

TEST (AboutText, JapaneseOnlyForACaseSensitiveJaPrefix)
{
    const struct
    {
        const char* language;
        bool japanese;
    } cases[] = { { "ja", true }, { "ja-JP", true }, { "JA-jp", false }, { "en-US", false }, { "zh-CN", false }, { "", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.language);
        const auto text = AboutWindows::aboutTextFor (c.language);
        EXPECT_EQ (text.title, c.japanese ? japaneseAboutTitle : englishAboutTitle);
        EXPECT_EQ (text.message, c.japanese ? japaneseAboutMessage : englishAboutMessage);
    }
}

TEST_F (AboutPanel, LogoClickShowsOneModalAboutWindowThatEachShowingReplacesAndTheEditorTakesAlong)
{
    for (const auto* lang : { "en-US", "ja-JP" })
    {
        SCOPED_TRACE (lang);
        language = lang;
        // Picks the expected text for the current pass; the loop only sets "en-US" and "ja-JP".
        const auto& title = language == "ja-JP" ? japaneseAboutTitle : englishAboutTitle;
        const auto& message = language == "ja-JP" ? japaneseAboutMessage : englishAboutMessage;

        for (int showing = 0; showing < 2; ++showing)
        {
            clickAt (*editor, logo);

            const auto alerts = findAlerts (title);
            ASSERT_EQ (alerts.size(), 1u);
            auto& about = *alerts.front();
            EXPECT_TRUE (about.isVisible());
            EXPECT_TRUE (about.isCurrentlyModal());
            EXPECT_EQ (about.getAlertType(), juce::MessageBoxIconType::NoIcon);
            // The accessible description joins title and message with ". ".
            EXPECT_EQ (about.getDescription(), title + ". " + message);
            EXPECT_EQ (buttonTexts (about), juce::StringArray ("  OK  "));
            EXPECT_EQ (countVisibleAlerts(), 1);

            // While it is modal the window takes no clicks: a second click makes no second window.
            clickAt (*editor, logo);
            EXPECT_EQ (findAlerts (title).size(), 1u);

            press (about, "  OK  ");
            EXPECT_FALSE (about.isVisible());
            EXPECT_FALSE (about.isCurrentlyModal());
            // After OK the window stays, hidden and not modal, and the next logo click shows one
            // window again, so the count stays at one each showing.
            EXPECT_EQ (findAlerts (title).size(), 1u);
        }
    }

    EXPECT_TRUE (openedPages.empty());

    // Closing the plug-in window while the About window is up takes the About window with it.
    clickAt (*editor, logo);
    // The loop ended on "ja-JP", so this click shows the Japanese window.
    ASSERT_EQ (findAlerts (japaneseAboutTitle).size(), 1u);
    editor.reset();
    pumpMessages (60);
    EXPECT_TRUE (findAlerts (japaneseAboutTitle).empty());
    // Nothing may stay modal once the editor is gone.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (AboutPanel, WithAnUpdateKnownEitherClickShowsThePromptInTheDisplayLanguage)
{
    const struct
    {
        const char* language;
        const PromptText& text;
        juce::Point<float> click;
    } cases[] = { { "en-US", englishPrompt, logo },
                  { "zh-CN", englishPrompt, badge },
                  { "JA-jp", englishPrompt, logo },
                  { "ja-JP", japanesePrompt, badge },
                  { "ja", japanesePrompt, logo } };

    // Setting the flag directly stands in for a finished update check; the badge appears on a
    // later message, hence the wait.
    editor->getUpdateAvailable() = true;
    ASSERT_TRUE (pumpUntil ([this] { return badgeButton()->isVisible(); }));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.language);
        language = c.language;
        // Logo and badge clicks are spread across the cases to show either one opens the same
        // prompt.
        clickAt (*editor, c.click);

        const auto prompts = findAlerts (c.text.title);
        ASSERT_EQ (prompts.size(), 1u);
        auto& prompt = *prompts.front();
        EXPECT_TRUE (prompt.isCurrentlyModal());
        EXPECT_EQ (prompt.getAlertType(), juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (prompt.getDescription(), c.text.title + ". " + c.text.message);
        EXPECT_EQ (buttonTexts (prompt), juce::StringArray (c.text.yes, c.text.no));
        EXPECT_EQ (countVisibleAlerts(), 1); // no About window yet

        // Answering No opens the About window; it is dismissed directly so the next case starts
        // with no alert up.
        press (prompt, c.text.no);
        auto* about = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (about, nullptr);
        about->exitModalState (1);
        pumpMessages (30);
    }
}

TEST_F (AboutPanel, PromptAnswersOpenTheSiteOrShowTheAboutWindowAndTheBadgeStays)
{
    enum class Answer
    {
        yes,
        no,
        escape
    };

    const struct
    {
        Answer answer;
        const char* name;
        bool opensSite;
    } cases[] = { { Answer::yes, "yes", true }, { Answer::no, "no", false }, { Answer::escape, "escape", false } };

    editor->getUpdateAvailable() = true;
    ASSERT_TRUE (pumpUntil ([this] { return badgeButton()->isVisible(); }));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        openedPages.clear();
        clickAt (*editor, logo);

        const auto prompts = findAlerts (englishPrompt.title);
        ASSERT_EQ (prompts.size(), 1u);
        auto& prompt = *prompts.front();

        if (c.answer == Answer::yes)
            press (prompt, englishPrompt.yes);
        else if (c.answer == Answer::no)
            press (prompt, englishPrompt.no);
        else
            static_cast<juce::Component&> (prompt).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));

        pumpMessages (60);
        EXPECT_FALSE (prompt.isVisible());

        const auto abouts = findAlerts (englishAboutTitle);
        // The About window counts as showing only if it exists, is visible and is modal.
        const bool aboutShowing = ! abouts.empty() && abouts.front()->isVisible() && abouts.front()->isCurrentlyModal();

        if (c.opensSite)
        {
            // Yes opens exactly the site's page once, and shows no About window.
            EXPECT_EQ (openedPages, std::vector<juce::String> { site.toString (true) });
            EXPECT_FALSE (aboutShowing);
        }
        else
        {
            EXPECT_TRUE (openedPages.empty());
            ASSERT_TRUE (aboutShowing);
            press (*abouts.front(), "  OK  ");
        }

        // No answer clears the known update, so the badge stays and the prompt can be asked again.
        EXPECT_TRUE (editor->getUpdateAvailable());
        pumpMessages (60);
        EXPECT_TRUE (badgeButton()->isVisible());
        // The closed prompt stays as a hidden window and is not made anew.
        EXPECT_EQ (findAlerts (englishPrompt.title).size(), 1u);
        EXPECT_EQ (countVisibleAlerts(), 0);
    }

    // The badge itself asks again.
    clickAt (*editor, badge);
    const auto prompts = findAlerts (englishPrompt.title);
    ASSERT_EQ (prompts.size(), 1u);
    EXPECT_TRUE (prompts.front()->isCurrentlyModal());

    // Closing the plug-in window with the prompt up answers nothing.
    openedPages.clear();
    editor.reset();
    pumpMessages (60);
    EXPECT_TRUE (openedPages.empty());
    EXPECT_TRUE (findAlerts (englishPrompt.title).empty());
    EXPECT_TRUE (findAlerts (englishAboutTitle).empty());
}

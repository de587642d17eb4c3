/*
 * Tests what building the editor does. With a processor that carries one parameter beyond the five
 * the editor binds, construction must raise a single modal warning named ParamError, and
 * afterwards every known control must still answer real mouse input through the window's peer. The
 * plain processor raises no alert and gets a fixed 260 by 550 window. A last test checks the
 * static choice of default typeface from a display-language string.
 */
#include <gtest/gtest.h>

#include "AlertTestSupport.h"

#include "EditorTestSupport.h"
#include "editor/KalvorenAudioProcessorEditor.h"
#include "processor/KalvorenAudioProcessor.h"

#include <memory>

using namespace EditorTestSupport;

namespace
{
/** The product's processor with one more parameter than the editor knows about. */
class ProcessorWithExtraParameter : public KalvorenAudioProcessor
{
public:
    // addParameter appends, so the extra parameter comes after the product's own and is present
    // when the editor is built; the processor owns it from here on.
    explicit ProcessorWithExtraParameter (juce::AudioProcessorParameter* extra) { addParameter (extra); }
};

using AlertTestSupport::findAlerts;

// Collects the texts of the alert's text buttons in child order.
juce::StringArray buttonTexts (const juce::AlertWindow& alert)
{
    juce::StringArray texts;

    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());

    return texts;
}
} // namespace

TEST (EditorConstruction, UnknownParameterRaisesOneParamErrorAndEverythingElseStillWorks)
{
    const struct
    {
        const char* id;
        bool isBool;
    } cases[] = { { "dbMystery", false }, { "dbBypass", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        juce::AudioProcessorParameter* extra = nullptr;

        // Both a float and a bool stranger are tried, and each must give the same single alert
        // naming its ID.
        if (c.isBool)
            extra = new juce::AudioParameterBool (juce::ParameterID { c.id, 1 }, "Extra", true);
        else
            extra = new juce::AudioParameterFloat (juce::ParameterID { c.id, 1 }, "Extra", 0.0f, 1.0f, 0.5f);

        ProcessorWithExtraParameter processor (extra);
        HostRecorder host (processor);
        // The alert is looked for straight after construction, with no message pumping in between.
        auto editor = std::make_unique<KalvorenAudioProcessorEditor> (processor);

        auto alerts = findAlerts ("ParamError");
        ASSERT_EQ (alerts.size(), 1u);
        auto* alert = alerts.front();
        EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::WarningIcon);
        // The accessible description is the title and the message joined by ". ".
        EXPECT_EQ (alert->getDescription(), juce::String ("ParamError. paramID : ") + c.id);
        EXPECT_EQ (buttonTexts (*alert), juce::StringArray ("OK"));
        EXPECT_TRUE (alert->isCurrentlyModal());

        // Dismissing it lets the window take input again.
        alert->exitModalState (0);
        // Pumping lets the dismissed alert go away; findAlerts also counts hidden windows, so an
        // empty result means it is gone entirely.
        pumpMessages (50);
        EXPECT_TRUE (findAlerts ("ParamError").empty());

        // The five known parameters all have their controls: the editor has the seven children
        // of the normal window, its two meters as screen readers find them, and no control
        // for the stranger.
        EXPECT_EQ (editor->getNumChildComponents(), 9);

        editor->addToDesktop (0);
        editor->setVisible (true);
        // One tick brings the controls to the parameters' current values before the clicks.
        editor->timerCallback();
        auto& peer = *editor->getPeer();
        juce::int64 time = juce::Time::currentTimeMillis();
        const auto send = [&] (float x, float y, bool down)
        {
            time += 30;
            juce::ModifierKeys::currentModifiers = down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys();
            peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                   { x, y },
                                   juce::ModifierKeys::currentModifiers,
                                   juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation,
                                   time);
        };

        // Power switch, then a 25-pixel upward drag on each slider.
        send (46, 36, false);
        send (46, 36, true);
        send (46, 36, false);

        for (auto grip : { juce::Point<float> (206, 207), { 54.5f, 448.8f }, { 130.5f, 448.8f }, { 206.3f, 448.8f } })
        {
            // A second between grips keeps a press from pairing with the previous one as a
            // double-click.
            time += 1000;
            send (grip.x, grip.y, false);
            send (grip.x, grip.y, true);
            send (grip.x, grip.y - 25, true);
            send (grip.x, grip.y - 25, false);
        }

        // At a 250th of the range per pixel, 25 pixels add 0.1: Level 0.5 to 0.6, Sense and Side
        // Chain 0 to 0.1, Amount stays at 1; one click turns Enable from on to off.
        EXPECT_EQ (processor.getEnableParameter().get(), false);
        EXPECT_NEAR (processor.getLevelParameter().get(), 0.6f, 1.0e-6f);
        EXPECT_NEAR (processor.getSenseParameter().get(), 0.1f, 1.0e-6f);
        EXPECT_NEAR (processor.getAmountParameter().get(), 1.0f, 1.0e-6f); // already at the top
        EXPECT_NEAR (processor.getSideChainParameter().get(), 0.1f, 1.0e-6f);

        // The stranger keeps its default, and no host notification names its index.
        EXPECT_EQ (extra->getValue(), extra->getDefaultValue());

        for (const auto& event : host.events)
            EXPECT_NE (event.index, extra->getParameterIndex());
    }
}

TEST (EditorConstruction, KnownParametersRaiseNoAlert)
{
    KalvorenAudioProcessor processor;
    KalvorenAudioProcessorEditor editor (processor);

    EXPECT_TRUE (findAlerts ("ParamError").empty());
    EXPECT_EQ (editor.getWidth(), 260);
    EXPECT_EQ (editor.getHeight(), 550);
    EXPECT_FALSE (editor.isResizable());
}

// Only the exact lower-case prefixes "zh" and "ja" pick a typeface; other cases, other languages
// and the empty string give an empty name.
TEST (EditorConstruction, DisplayLanguageChoosesTheDefaultTypefaceByCaseSensitivePrefix)
{
    const struct
    {
        const char* language;
        const char* typeface;
    } cases[] = { { "zh-TW", "Microsoft YaHei UI" },
                  { "zh", "Microsoft YaHei UI" },
                  { "ja-JP", "Meiryo UI" },
                  { "ja", "Meiryo UI" },
                  { "en-US", "" },
                  { "ZH-cn", "" },
                  { "JA-jp", "" },
                  { "", "" } };

    for (const auto& c : cases)
        EXPECT_EQ (KalvorenAudioProcessorEditor::typefaceForDisplayLanguage (c.language), juce::String (c.typeface)) << c.language;
}

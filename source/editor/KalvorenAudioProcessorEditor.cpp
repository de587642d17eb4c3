#include "KalvorenAudioProcessorEditor.h"

#include "CustomLookAndFeel_AmountSlider.h"
#include "CustomLookAndFeel_EnableBtn.h"
#include "CustomLookAndFeel_MainSlider.h"
#include "CustomLookAndFeel_NoticationBtn.h"
#include "CustomLookAndFeel_SenseSlider.h"
#include "CustomLookAndFeel_SideChainSlider.h"
#include "KalvorenAssets.h"
#include "UpdateChecker.h"
#include "engine/ParameterTable.h"
#include "processor/KalvorenAudioProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr int meterLeftX = 50;
constexpr int meterRightX = 108;
constexpr int meterBottom = 341;

juce::Image loadImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// The parameter classes hide getValue; the base class offers it for the host's 0-to-1 view.
float currentValue (const juce::AudioProcessorParameter& parameter)
{
    return parameter.getValue();
}

void showParameterError (const juce::String& parameterID)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "ParamError", "paramID : " + parameterID);
}
} // namespace

KalvorenAudioProcessorEditor::KalvorenAudioProcessorEditor (KalvorenAudioProcessor& p)
    : KalvorenAudioProcessorEditor (p, UpdateChecker::makerSite())
{
}

KalvorenAudioProcessorEditor::KalvorenAudioProcessorEditor (KalvorenAudioProcessor& p, const juce::URL& siteToUse)
    : AudioProcessorEditor (p)
    , kalvorenProcessor (p)
    , site (siteToUse)
{
    enableButton.setToggleState (true, juce::dontSendNotification);

    const auto typeface = typefaceForDisplayLanguage (juce::SystemStats::getDisplayLanguage());

    if (typeface.isNotEmpty())
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (typeface);

    for (auto* parameter : kalvorenProcessor.getParameters())
    {
        if (auto* boolParameter = dynamic_cast<juce::AudioParameterBool*> (parameter))
        {
            if (boolParameter->paramID != ParameterTable::enable.id)
            {
                showParameterError (boolParameter->paramID);
                continue;
            }

            enableButton.setName (boolParameter->getName (100));
            addAndMakeVisible (enableButton);
            enableButton.setToggleState (true, juce::dontSendNotification);
            enableButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
            enableButton.addListener (this);
            enableLookAndFeel = std::make_unique<CustomLookAndFeel_EnableBtn>();
            enableButton.setLookAndFeel (enableLookAndFeel.get());
        }
        else if (auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (parameter))
        {
            const auto& id = floatParameter->paramID;

            if (id == ParameterTable::level.id)
                bindSlider (levelSlider, *floatParameter, juce::Slider::LinearVertical, ParameterTable::level, levelLookAndFeel, std::make_unique<CustomLookAndFeel_MainSlider>());
            else if (id == ParameterTable::sense.id)
                bindSlider (senseSlider, *floatParameter, juce::Slider::RotaryHorizontalVerticalDrag, ParameterTable::sense, senseLookAndFeel, std::make_unique<CustomLookAndFeel_SenseSlider>());
            else if (id == ParameterTable::amount.id)
                bindSlider (amountSlider, *floatParameter, juce::Slider::RotaryHorizontalVerticalDrag, ParameterTable::amount, amountLookAndFeel, std::make_unique<CustomLookAndFeel_AmountSlider>());
            else if (id == ParameterTable::sideChain.id)
                bindSlider (sideChainSlider, *floatParameter, juce::Slider::RotaryHorizontalVerticalDrag, ParameterTable::sideChain, sideChainLookAndFeel, std::make_unique<CustomLookAndFeel_SideChainSlider>());
            else
                showParameterError (id);
        }
    }

    addAndMakeVisible (logoButton);
    logoButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoButton.addListener (this);

    addAndMakeVisible (noticeButton);
    noticeLookAndFeel = std::make_unique<CustomLookAndFeel_NoticationBtn>();
    noticeButton.setLookAndFeel (noticeLookAndFeel.get());
    noticeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    noticeButton.addListener (this);
    noticeButton.setVisible (false);

    // The badge is drawn by its look-and-feel, but an image button only paints while it holds a valid image.
    const auto badgeImage = loadImage (BinaryData::amountKnob_png, BinaryData::amountKnob_pngSize);
    noticeButton.setImages (false, false, false, badgeImage, 1.0f, juce::Colours::transparentBlack, badgeImage, 1.0f, juce::Colours::transparentBlack, badgeImage, 1.0f, juce::Colours::transparentBlack, 0.0f);

    // Every pixel is painted, so nothing behind needs drawing first; on Windows a window that
    // is not opaque becomes a layered one, which a host's child window cannot show.
    setOpaque (true);
    setSize (260, 550);
    startTimer (50);

    // Without a thread there is simply no badge; the window works as without a network.
    UpdateChecker::getInstance()->startCheck (site, sharedUpdateFlag);
}

KalvorenAudioProcessorEditor::~KalvorenAudioProcessorEditor()
{
    // Every control lets go of its look-and-feel before the look-and-feel is released.
    enableButton.setLookAndFeel (nullptr);
    levelSlider.setLookAndFeel (nullptr);
    senseSlider.setLookAndFeel (nullptr);
    amountSlider.setLookAndFeel (nullptr);
    sideChainSlider.setLookAndFeel (nullptr);
    noticeButton.setLookAndFeel (nullptr);

    enableLookAndFeel.reset();
    levelLookAndFeel.reset();
    senseLookAndFeel.reset();
    amountLookAndFeel.reset();
    sideChainLookAndFeel.reset();
    noticeLookAndFeel.reset();

    aboutPanel.reset();
    updatePrompt.reset();
}

juce::String KalvorenAudioProcessorEditor::typefaceForDisplayLanguage (const juce::String& displayLanguage)
{
    if (displayLanguage.startsWith ("zh"))
        return "Microsoft YaHei UI";

    if (displayLanguage.startsWith ("ja"))
        return "Meiryo UI";

    return {};
}

void KalvorenAudioProcessorEditor::bindSlider (juce::Slider& slider, const juce::AudioParameterFloat& parameter, juce::Slider::SliderStyle style, const ParameterInfo& info, std::unique_ptr<juce::LookAndFeel>& lookAndFeel, std::unique_ptr<juce::LookAndFeel> newLookAndFeel)
{
    slider.setName (parameter.getName (100));
    addAndMakeVisible (slider);
    slider.setSliderStyle (style);
    slider.addListener (this);

    slider.setRange (0.0, 1.0, ParameterTable::valueStep);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setDoubleClickReturnValue (true, info.defaultValue, juce::ModifierKeys::altModifier);
    // A press on the track must not make the value jump; drags move it relative to where it was.
    slider.setSliderSnapsToMousePosition (false);

    lookAndFeel = std::move (newLookAndFeel);
    slider.setLookAndFeel (lookAndFeel.get());
}

void KalvorenAudioProcessorEditor::resized()
{
    enableButton.setBounds (27, 17, 38, 38);
    levelSlider.setBounds (190, 87, 32, 268);
    senseSlider.setBounds (32, 426, 45, 45);
    amountSlider.setBounds (108, 426, 45, 45);
    sideChainSlider.setBounds (184, 426, 45, 45);
    logoButton.setBounds (73, 17, 169, 48);
    noticeButton.setBounds (230, 6, 24, 24);
}

juce::AudioParameterFloat* KalvorenAudioProcessorEditor::findFloatParameter (const juce::Slider& slider) const
{
    for (auto* parameter : kalvorenProcessor.getParameters())
        if (parameter->getName (100) == slider.getName())
            return dynamic_cast<juce::AudioParameterFloat*> (parameter);

    return nullptr;
}

juce::AudioParameterBool* KalvorenAudioProcessorEditor::findBoolParameter (const juce::Button& button) const
{
    for (auto* parameter : kalvorenProcessor.getParameters())
        if (parameter->getName (100) == button.getName())
            return dynamic_cast<juce::AudioParameterBool*> (parameter);

    return nullptr;
}

void KalvorenAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    if (auto* parameter = findFloatParameter (*slider))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) slider->getValue()));
}

void KalvorenAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    if (auto* parameter = findFloatParameter (*slider))
        parameter->beginChangeGesture();
}

void KalvorenAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    if (auto* parameter = findFloatParameter (*slider))
        parameter->endChangeGesture();
}

void KalvorenAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &logoButton || button == &noticeButton)
    {
        showAboutPanel();
        return;
    }

    auto* parameter = findBoolParameter (*button);

    if (parameter == nullptr || button != &enableButton)
        return;

    const bool on = enableButton.getToggleState();
    parameter->beginChangeGesture();

    // The host may have set the same state since the last timer tick; then only the gesture is sent.
    auto& hostParameter = static_cast<juce::AudioProcessorParameter&> (*parameter);

    if ((hostParameter.getValue() >= 0.5f) != on)
    {
        const float value = on ? 1.0f : 0.0f;
        hostParameter.setValue (value);
        hostParameter.sendValueChangedMessageToListeners (value);
    }

    parameter->endChangeGesture();
}

KalvorenAudioProcessorEditor::AboutText KalvorenAudioProcessorEditor::aboutTextFor (const juce::String& language)
{
    const auto rights = juce::String ("Copyright (c) 2026 VARNE-AUDIO. All rights reserved.");
    const auto versionLine = "Version:" + UpdateChecker::version() + "\n\n";

    if (language.startsWith ("ja"))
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

void KalvorenAudioProcessorEditor::showAboutPanel()
{
    const auto language = displayLanguage();
    const auto about = aboutTextFor (language);

    if (updateAvailable)
        showUpdatePrompt (language, about);
    else
        showAboutWindow (about);
}

void KalvorenAudioProcessorEditor::showAboutWindow (const AboutText& about)
{
    aboutPanel.reset();
    aboutPanel = std::make_unique<juce::AlertWindow> (about.title, about.message, juce::MessageBoxIconType::NoIcon);
    aboutPanel->addButton ("  OK  ", 1);

    // The window may be replaced or destroyed with the editor before its callback runs.
    juce::Component::SafePointer<juce::AlertWindow> window (aboutPanel.get());
    aboutPanel->enterModalState (true, juce::ModalCallbackFunction::create ([window] (int result)
                                                                            {
                                                                                if (window != nullptr)
                                                                                {
                                                                                    window->exitModalState (result);
                                                                                    window->setVisible (false);
                                                                                } }),
                                 false);
    aboutPanel->grabKeyboardFocus();
}

void KalvorenAudioProcessorEditor::showUpdatePrompt (const juce::String& language, const AboutText& about)
{
    const bool japanese = language.startsWith ("ja");
    const auto title = japanese ? juce::String::fromUTF8 ("新しいバージョンのKalvorenがリリースされています")
                                : juce::String ("New Kalvoren is released");
    const auto message = japanese ? juce::String::fromUTF8 ("Webサイトから新しいバージョンを入手しますか？ ")
                                  : juce::String ("Do you want to get the new version ? ");

    updatePrompt.reset();
    updatePrompt = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::WarningIcon);
    updatePrompt->addButton (japanese ? juce::String::fromUTF8 ("はい") : juce::String ("Yes, open the webpage"), 1);
    updatePrompt->addButton (japanese ? juce::String::fromUTF8 ("いいえ") : juce::String ("No, check later"), 2);

    // A prompt destroyed before its callback runs (replaced, or gone with the editor) answers nothing.
    juce::Component::SafePointer<juce::AlertWindow> prompt (updatePrompt.get());
    juce::Component::SafePointer<KalvorenAudioProcessorEditor> editor (this);
    updatePrompt->enterModalState (true, juce::ModalCallbackFunction::create ([prompt, editor, about] (int result)
                                                                              {
                                                                                  if (prompt != nullptr && editor != nullptr)
                                                                                      editor->answerUpdatePrompt (result, about); }),
                                   false);
    updatePrompt->grabKeyboardFocus();
}

void KalvorenAudioProcessorEditor::answerUpdatePrompt (int result, const AboutText& about)
{
    updatePrompt->exitModalState (result);
    updatePrompt->setVisible (false);

    // The badge stays: every later click asks again.
    if (result == 1)
        openInBrowser (site);
    else
        showAboutWindow (about);
}

void KalvorenAudioProcessorEditor::timerCallback()
{
    enableButton.setToggleState (currentValue (kalvorenProcessor.getEnableParameter()) >= 0.5f, juce::dontSendNotification);

    auto v = (double) currentValue (kalvorenProcessor.getLevelParameter());
    levelSlider.setValue (v, juce::dontSendNotification);
    levelDisplay = ParameterTable::level.toUnits (v);

    v = (double) currentValue (kalvorenProcessor.getSenseParameter());
    senseSlider.setValue (v, juce::dontSendNotification);
    senseDisplay = ParameterTable::sense.toUnits (v);

    v = (double) currentValue (kalvorenProcessor.getAmountParameter());
    amountSlider.setValue (v, juce::dontSendNotification);
    amountDisplay = ParameterTable::amount.toUnits (v);

    v = (double) currentValue (kalvorenProcessor.getSideChainParameter());
    sideChainSlider.setValue (v, juce::dontSendNotification);
    sideChainDisplay = ParameterTable::sideChain.toUnits (v);

    if (! isShowing())
        return;

    noticeButton.setVisible (updateAvailable.load());
    repaint();
}

void KalvorenAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colours::white);
    g.setOpacity (1.0f);

    if (! enableButton.getToggleState())
    {
        g.drawImageAt (loadImage (BinaryData::backgroundOff_png, BinaryData::backgroundOff_pngSize), 0, 0);
        return;
    }

    g.drawImageAt (loadImage (BinaryData::backgroundOn_png, BinaryData::backgroundOn_pngSize), 0, 0);

    drawNumber (g, 180, 335, 4, levelDisplay, true);
    drawNumber (g, 28, 501, 4, senseDisplay, true);
    drawNumber (g, 101, 501, 5, amountDisplay, false);
    drawNumber (g, 177, 501, 5, sideChainDisplay, false);

    const auto leds = loadImage (BinaryData::meterLeds_png, BinaryData::meterLeds_pngSize);
    drawMeter (g, leds, meterLeftX, kalvorenProcessor.meterLeft.load (std::memory_order_relaxed), meterShownLeft);
    drawMeter (g, leds, meterRightX, kalvorenProcessor.meterRight.load (std::memory_order_relaxed), meterShownRight);
}

void KalvorenAudioProcessorEditor::drawMeter (juce::Graphics& g, const juce::Image& leds, int columnX, std::int32_t target, std::int32_t& shown)
{
    // One ballistics step per paint: a rise reaches 99 % of the target at once, a fall
    // keeps 90 % of the distance, and truncating the kept value drops at least one segment.
    const double m = target > shown ? (double) shown * (1.0 - 0.99) + (double) target * 0.99
                                    : (double) shown * 0.9 + (double) target * 0.1;
    const auto t = (int) std::round (m);

    int h;

    if (t == 0)
        h = 20;
    else if (t > 10)
        h = 222;
    else
        h = (int) (t * 20.18);

    shown = (std::int32_t) m;

    g.drawImage (leds, columnX, meterBottom - h, leds.getWidth(), h, 0, leds.getHeight() - h, leds.getWidth(), h);
}

void KalvorenAudioProcessorEditor::drawNumber (juce::Graphics& g, int x, int y, int width, double value, bool showSign)
{
    if (value <= -99.9)
        return;

    const auto glyphs = loadImage (BinaryData::digitGlyphs_png, BinaryData::digitGlyphs_pngSize);
    const int gw = glyphs.getWidth();

    // Fixed-width formatting: whatever does not fit the read-out's width is cut off.
    char text[8] = {};
    std::snprintf (text, (size_t) width, "%.1f", std::abs (value));
    const int n = (int) std::strlen (text);

    int p = x + gw * (width - n);

    if (showSign)
    {
        if (value < 0.0)
            drawDigitGlyph (g, x, y, '-');

        p += 9;
    }

    for (int i = 0; i < n; ++i)
    {
        drawDigitGlyph (g, p, y, text[i]);
        p += text[i] == '.' ? 6 : gw;
    }
}

void KalvorenAudioProcessorEditor::drawDigitGlyph (juce::Graphics& g, int x, int y, char c)
{
    const auto glyphs = loadImage (BinaryData::digitGlyphs_png, BinaryData::digitGlyphs_pngSize);
    const int gw = glyphs.getWidth();
    const int gh = glyphs.getHeight() / 12;

    if (c >= '0' && c <= '9')
        g.drawImage (glyphs, x, y, gw, gh, 0, gh * (c - '0'), gw, gh);
    else if (c == '-')
        g.drawImage (glyphs, x, y, 10, gh, 2, gh * 10, 10, gh);
    else if (c == '.')
        g.drawImage (glyphs, x, y, 6, gh, 3, gh * 11, 6, gh);
}

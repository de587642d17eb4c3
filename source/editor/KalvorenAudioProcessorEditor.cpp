#include "KalvorenAudioProcessorEditor.h"

#include "CustomLookAndFeel_AmountSlider.h"
#include "CustomLookAndFeel_EnableBtn.h"
#include "CustomLookAndFeel_MainSlider.h"
#include "CustomLookAndFeel_NoticationBtn.h"
#include "CustomLookAndFeel_SenseSlider.h"
#include "CustomLookAndFeel_SideChainSlider.h"
#include "DigitGlyphLayout.h"
#include "KeyboardAndReaderAccess.h"
#include "MeterBallistics.h"
#include "ScaledArtwork.h"
#include "UpdateChecker.h"
#include "engine/ParameterTable.h"
#include "processor/KalvorenAudioProcessor.h"

namespace
{
constexpr int meterLeftX = 50;
constexpr int meterRightX = 108;
constexpr int meterBottom = 341;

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

KalvorenAudioProcessorEditor::KalvorenAudioProcessorEditor (KalvorenAudioProcessor& p, const juce::URL& siteToUse, const EditorEnvironment& environmentToUse)
    : AudioProcessorEditor (p)
    , kalvorenProcessor (p)
    , site (siteToUse)
    , environment (environmentToUse)
{
    enableButton.setToggleState (true, juce::dontSendNotification);

    const auto typeface = typefaceForDisplayLanguage (environment.getDisplayLanguage());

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
    const auto badgeImage = ScaledArtwork::get (ScaledArtwork::Asset::amountKnob, 1);
    noticeButton.setImages (false, false, false, badgeImage, 1.0f, juce::Colours::transparentBlack, badgeImage, 1.0f, juce::Colours::transparentBlack, badgeImage, 1.0f, juce::Colours::transparentBlack, 0.0f);

    // Every pixel is painted, so nothing behind needs drawing first; on Windows a window that
    // is not opaque becomes a layered one, which a host's child window cannot show.
    setOpaque (true);
    setSize (260, 550);
    applyScale();
    makeAccessible();
    startTimer (50);

    // Without a thread there is simply no badge; the window works as without a network.
    UpdateChecker::getInstance()->startCheck (site, sharedUpdateFlag);
}

KalvorenAudioProcessorEditor::~KalvorenAudioProcessorEditor()
{
    // Hosts may close the editor from a thread other than the message thread: no refresh
    // may start while the controls and their looks are taken apart.
    stopTimer();
    access.reset();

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

void KalvorenAudioProcessorEditor::bindSlider (juce::Slider& slider, const juce::AudioParameterFloat& parameter, juce::Slider::SliderStyle style, const ParameterInfo& info, std::unique_ptr<juce::LookAndFeel>& lookAndFeelHolder, std::unique_ptr<juce::LookAndFeel> newLookAndFeel)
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

    lookAndFeelHolder = std::move (newLookAndFeel);
    slider.setLookAndFeel (lookAndFeelHolder.get());
}

void KalvorenAudioProcessorEditor::makeAccessible()
{
    const auto meterColumn = [] (int columnX)
    { return juce::Rectangle<int> (columnX, meterBottom - MeterBallistics::fullHeight, ScaledArtwork::bounds (ScaledArtwork::Asset::meterLeds).getWidth(), MeterBallistics::fullHeight); };

    using Access = KeyboardAndReaderAccess;
    access = std::make_unique<Access> (*this, Access::Controls { enableButton, { Access::SliderFacts { levelSlider, ParameterTable::level }, { senseSlider, ParameterTable::sense }, { amountSlider, ParameterTable::amount }, { sideChainSlider, ParameterTable::sideChain } }, logoButton, noticeButton, { Access::MeterFacts { kalvorenProcessor.meterLeft, meterColumn (meterLeftX) }, { kalvorenProcessor.meterRight, meterColumn (meterRightX) } } });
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

void KalvorenAudioProcessorEditor::setScaleFactor (float newScale)
{
    hostScale = newScale;
    applyScale();
}

void KalvorenAudioProcessorEditor::applyScale()
{
    // The face keeps its 260 x 550 window pixels; the transform magnifies it, and the host
    // (or the desktop window) is asked for the magnified size.
    AudioProcessorEditor::setScaleFactor (hostScale * (float) userZoomPercent / 100.0f);
}

void KalvorenAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        showZoomMenu();
}

void KalvorenAudioProcessorEditor::showZoomMenu()
{
    juce::PopupMenu menu;

    for (const auto percent : ZoomPreference::choices)
        menu.addItem (percent, juce::String (percent) + " %", true, percent == userZoomPercent);

    juce::Component::SafePointer<KalvorenAudioProcessorEditor> editor (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(), [editor] (int chosen)
                        {
                            if (editor != nullptr && chosen != 0)
                                editor->setUserZoom (chosen); });
}

void KalvorenAudioProcessorEditor::setUserZoom (int percent)
{
    userZoomPercent = percent;
    zoomPreference.save (percent);
    applyScale();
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

void KalvorenAudioProcessorEditor::showAboutPanel()
{
    aboutWindows.show (updateAvailable.load());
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
        drawWhole (g, ScaledArtwork::Asset::backgroundOff);
        return;
    }

    drawWhole (g, ScaledArtwork::Asset::backgroundOn);

    drawNumber (g, 180, 335, 4, levelDisplay, true);
    drawNumber (g, 28, 501, 4, senseDisplay, true);
    drawNumber (g, 101, 501, 5, amountDisplay, false);
    drawNumber (g, 177, 501, 5, sideChainDisplay, false);

    drawMeter (g, meterLeftX, kalvorenProcessor.meterLeft.load (std::memory_order_relaxed), meterShownLeft);
    drawMeter (g, meterRightX, kalvorenProcessor.meterRight.load (std::memory_order_relaxed), meterShownRight);
}

void KalvorenAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    if (access != nullptr)
        access->paintFocusOutline (g);
}

void KalvorenAudioProcessorEditor::drawWhole (juce::Graphics& g, ScaledArtwork::Asset asset)
{
    const auto area = ScaledArtwork::bounds (asset);
    ScaledArtwork::draw (g, asset, area, area);
}

void KalvorenAudioProcessorEditor::drawMeter (juce::Graphics& g, int columnX, std::int32_t target, std::int32_t& shown)
{
    const int h = MeterBallistics::step (target, shown);
    const auto leds = ScaledArtwork::bounds (ScaledArtwork::Asset::meterLeds);
    ScaledArtwork::draw (g, ScaledArtwork::Asset::meterLeds, { columnX, meterBottom - h, leds.getWidth(), h }, { 0, leds.getHeight() - h, leds.getWidth(), h });
}

void KalvorenAudioProcessorEditor::drawNumber (juce::Graphics& g, int x, int y, int width, double value, bool showSign)
{
    const auto strip = ScaledArtwork::bounds (ScaledArtwork::Asset::digitGlyphs);
    DigitGlyphLayout::Glyphs glyphs;
    const int count = DigitGlyphLayout::layOut (value, x, width, showSign, strip.getWidth(), glyphs);

    for (int i = 0; i < count; ++i)
        drawDigitGlyph (g, glyphs[(size_t) i].x, y, glyphs[(size_t) i].c);
}

void KalvorenAudioProcessorEditor::drawDigitGlyph (juce::Graphics& g, int x, int y, char c)
{
    const auto strip = ScaledArtwork::bounds (ScaledArtwork::Asset::digitGlyphs);
    const auto area = DigitGlyphLayout::glyphArea (c, strip.getWidth(), strip.getHeight());

    if (! area.isEmpty())
        ScaledArtwork::draw (g, ScaledArtwork::Asset::digitGlyphs, area.withPosition (x, y), area);
}

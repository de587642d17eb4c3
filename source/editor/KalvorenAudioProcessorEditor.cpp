/*
 * Connects the processor's parameters to the face's controls and draws the face from bitmap
 * artwork. The constructor matches each parameter to the Enable button or to a slider binding by
 * ID. From then on the controls push user changes to the parameters inside begin and end gestures,
 * while a 50 ms timer pulls the parameter values back into the controls and read-outs and
 * repaints. Painting layers the background, the four read-outs and the two meters. The
 * magnification is the host's scale times the user's zoom.
 */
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
// These are meter columns in window pixels: the left and right x positions and the shared bottom
// edge, from which the lit part grows upward.
constexpr int meterLeftX = 50;
constexpr int meterRightX = 108;
constexpr int meterBottom = 341;

// The parameter classes hide getValue; the base class offers it for the host's 0-to-1 view.
float currentValue (const juce::AudioProcessorParameter& parameter) { return parameter.getValue(); }

// Shows the ID of a parameter the face has no control for. The box is asynchronous, so
// construction carries on.
void showParameterError (const juce::String& parameterID)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "ParamError", "paramID : " + parameterID);
}

// Each binding keeps one of these factories, so bindSlider makes a slider's look only once its
// parameter has been found.
template <typename LookAndFeel>
std::unique_ptr<juce::LookAndFeel> makeLook()
{
    return std::make_unique<LookAndFeel>();
}
} // namespace

KalvorenAudioProcessorEditor::KalvorenAudioProcessorEditor (KalvorenAudioProcessor& p)
    : KalvorenAudioProcessorEditor (p, UpdateChecker::makerSite())
{
}

// Each binding ties a slider to its ParameterTable entry, its style, the editor member that will
// own its look, the factory for that look and the value its read-out shows.
KalvorenAudioProcessorEditor::KalvorenAudioProcessorEditor (KalvorenAudioProcessor& p,
                                                            const juce::URL& siteToUse,
                                                            const EditorEnvironment& environmentToUse)
    : AudioProcessorEditor (p)
    , kalvorenProcessor (p)
    , site (siteToUse)
    , environment (environmentToUse)
    , sliderBindings { {
          { levelSlider,
            ParameterTable::level,
            juce::Slider::LinearVertical,
            levelLookAndFeel,
            makeLook<CustomLookAndFeel_MainSlider>,
            levelDisplay },
          { senseSlider,
            ParameterTable::sense,
            juce::Slider::RotaryHorizontalVerticalDrag,
            senseLookAndFeel,
            makeLook<CustomLookAndFeel_SenseSlider>,
            senseDisplay },
          { amountSlider,
            ParameterTable::amount,
            juce::Slider::RotaryHorizontalVerticalDrag,
            amountLookAndFeel,
            makeLook<CustomLookAndFeel_AmountSlider>,
            amountDisplay },
          { sideChainSlider,
            ParameterTable::sideChain,
            juce::Slider::RotaryHorizontalVerticalDrag,
            sideChainLookAndFeel,
            makeLook<CustomLookAndFeel_SideChainSlider>,
            sideChainDisplay },
      } }
{
    // The button starts lit, so the lit background shows until the first timer tick reads the real
    // Enable state.
    enableButton.setToggleState (true, juce::dontSendNotification);

    const auto typeface = typefaceForDisplayLanguage (environment.getDisplayLanguage());

    // An empty name, for any language but zh or ja, leaves the typeface alone. A non-empty name is
    // set on the process-wide default look-and-feel, not only on this editor.
    if (typeface.isNotEmpty())
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (typeface);

    // The only lookup: each parameter the processor lists is matched to its control by ID.
    for (auto* parameter : kalvorenProcessor.getParameters())
    {
        // The Bool test comes first. A parameter of any other type falls through both branches and
        // is ignored with no warning.
        if (auto* boolParameter = dynamic_cast<juce::AudioParameterBool*> (parameter))
        {
            if (boolParameter->paramID == ParameterTable::enable.id)
                bindEnableButton (*boolParameter);
            else
                showParameterError (boolParameter->paramID);
        }
        else if (auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (parameter))
        {
            // A binding whose parameter never turns up keeps a null parameter. Its slider is never
            // made visible, and the timer and slider callbacks skip it.
            if (auto* binding = bindingFor (floatParameter->paramID))
                bindSlider (*binding, *floatParameter);
            else
                showParameterError (floatParameter->paramID);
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
    // Any valid image will do here; the amount knob at scale 1 is used only to meet that
    // condition.
    noticeButton.setImages (false,
                            false,
                            false,
                            badgeImage,
                            1.0f,
                            juce::Colours::transparentBlack,
                            badgeImage,
                            1.0f,
                            juce::Colours::transparentBlack,
                            badgeImage,
                            1.0f,
                            juce::Colours::transparentBlack,
                            0.0f);

    // Every pixel is painted, so nothing behind needs drawing first; on Windows a window that
    // is not opaque becomes a layered one, which a host's child window cannot show.
    setOpaque (true);
    setSize (260, 550);
    // The scale is applied once the base size is set. Access is built after every control has been
    // bound and shown.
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
    // The keyboard and reader access built over the controls is released first, while every
    // control is still whole.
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

// The language prefix is matched case-sensitively. "zh-CN" gives the first name and "ja-JP" the
// second. "en-US" gives an empty name, which the constructor takes as keeping the default.
juce::String KalvorenAudioProcessorEditor::typefaceForDisplayLanguage (const juce::String& displayLanguage)
{
    if (displayLanguage.startsWith ("zh"))
        return "Microsoft YaHei UI";

    if (displayLanguage.startsWith ("ja"))
        return "Meiryo UI";

    return {};
}

// This is a linear search over the bindings. The returned pointer points into the editor's own
// member array, so it stays valid for the editor's life; an unknown ID gives null.
KalvorenAudioProcessorEditor::SliderBinding* KalvorenAudioProcessorEditor::bindingFor (const juce::String& parameterID)
{
    for (auto& binding : sliderBindings)
        if (parameterID == binding.info.id)
            return &binding;

    return nullptr;
}

// Maps a slider back to its parameter by address. A slider that was never bound gives null, and
// the slider callbacks below then do nothing.
juce::AudioParameterFloat* KalvorenAudioProcessorEditor::boundParameter (const juce::Slider& slider) const
{
    for (const auto& binding : sliderBindings)
        if (&binding.slider == &slider)
            return binding.parameter;

    return nullptr;
}

// Runs only when the processor lists the Enable parameter. Without it the button is never shown or
// listened to, and enableParameter stays null.
void KalvorenAudioProcessorEditor::bindEnableButton (juce::AudioParameterBool& parameter)
{
    enableParameter = &parameter;
    enableButton.setName (parameter.getName (100));
    addAndMakeVisible (enableButton);
    enableButton.setToggleState (true, juce::dontSendNotification);
    enableButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    enableButton.addListener (this);
    enableLookAndFeel = std::make_unique<CustomLookAndFeel_EnableBtn>();
    enableButton.setLookAndFeel (enableLookAndFeel.get());
}

// The slider holds the parameter's 0-to-1 value in steps of ParameterTable::valueStep and has no
// text box, since the bitmap read-outs show the value.
void KalvorenAudioProcessorEditor::bindSlider (SliderBinding& binding, juce::AudioParameterFloat& parameter)
{
    binding.parameter = &parameter;

    auto& slider = binding.slider;
    slider.setName (parameter.getName (100));
    addAndMakeVisible (slider);
    slider.setSliderStyle (binding.style);
    slider.addListener (this);

    slider.setRange (0.0, 1.0, ParameterTable::valueStep);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // A double-click or an Alt-click returns the slider to the table's default. ControlKeys reads
    // the same value for Delete and Backspace.
    slider.setDoubleClickReturnValue (true, binding.info.defaultValue, juce::ModifierKeys::altModifier);
    // A press on the track must not make the value jump; drags move it relative to where it was.
    slider.setSliderSnapsToMousePosition (false);

    // The look goes into the editor member named by the binding, so the destructor can release it
    // after the slider has let go of it.
    binding.lookAndFeelHolder = binding.makeLookAndFeel();
    slider.setLookAndFeel (binding.lookAndFeelHolder.get());
}

void KalvorenAudioProcessorEditor::makeAccessible()
{
    // A column is as wide as the LED image and MeterBallistics::fullHeight tall, ending at
    // meterBottom. The left column starts at x = 50, with its bottom at y = 341.
    const auto meterColumn = [] (int columnX)
    {
        return juce::Rectangle<int> (columnX,
                                     meterBottom - MeterBallistics::fullHeight,
                                     ScaledArtwork::bounds (ScaledArtwork::Asset::meterLeds).getWidth(),
                                     MeterBallistics::fullHeight);
    };

    using Access = KeyboardAndReaderAccess;
    access = std::make_unique<Access> (*this,
                                       Access::Controls { enableButton,
                                                          { Access::SliderFacts { levelSlider, ParameterTable::level },
                                                            { senseSlider, ParameterTable::sense },
                                                            { amountSlider, ParameterTable::amount },
                                                            { sideChainSlider, ParameterTable::sideChain } },
                                                          logoButton,
                                                          noticeButton,
                                                          { Access::MeterFacts { kalvorenProcessor.meterLeft, meterColumn (meterLeftX) },
                                                            { kalvorenProcessor.meterRight, meterColumn (meterRightX) } } });
}

// These positions are fixed in the face's 260 x 550 window pixels. Zoom is applied as a transform,
// so they never change with scale.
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

// NaN, zero and negative scales fail the test and are ignored. A valid scale is kept, so later
// zoom changes multiply it.
void KalvorenAudioProcessorEditor::setScaleFactor (float newScale)
{
    if (! (newScale > 0.0f))
        return;

    hostScale = newScale;
    applyScale();
}

// Example: a host scale of 1.5 and a zoom of 200 % give 3.0, which is then clamped to the range
// smallestScale to largestScale.
void KalvorenAudioProcessorEditor::applyScale()
{
    // The face keeps its 260 x 550 window pixels; the transform magnifies it, and the host
    // (or the desktop window) is asked for the magnified size.
    AudioProcessorEditor::setScaleFactor (juce::jlimit (smallestScale, largestScale, hostScale * (float) userZoomPercent / 100.0f));
}

void KalvorenAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        showZoomMenu();
}

void KalvorenAudioProcessorEditor::showZoomMenu()
{
    juce::PopupMenu menu;

    // Each item's ID is its percent, so the callback gets the percent back directly. The current
    // zoom is shown ticked.
    for (const auto percent : ZoomPreference::choices)
        menu.addItem (percent, juce::String (percent) + " %", true, percent == userZoomPercent);

    // The menu is asynchronous. The safe pointer becomes null if the editor is deleted while the
    // menu is open, and a result of 0 means the menu was dismissed.
    juce::Component::SafePointer<KalvorenAudioProcessorEditor> editor (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                        [editor] (int chosen)
                        {
                            if (editor != nullptr && chosen != 0)
                                editor->setUserZoom (chosen);
                        });
}

void KalvorenAudioProcessorEditor::setUserZoom (int percent)
{
    userZoomPercent = percent;
    zoomPreference.save (percent);
    applyScale();
}

void KalvorenAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    if (auto* parameter = boundParameter (*slider))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) slider->getValue()));
}

// Begin and end pair with sliderDragEnded. A whole mouse drag, or one key press wrapped in a drag
// notification, therefore reaches the host as a single gesture.
void KalvorenAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    if (auto* parameter = boundParameter (*slider))
        parameter->beginChangeGesture();
}

void KalvorenAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    if (auto* parameter = boundParameter (*slider))
        parameter->endChangeGesture();
}

void KalvorenAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &logoButton || button == &noticeButton)
    {
        showAboutPanel();
        return;
    }

    auto* parameter = enableParameter;

    if (parameter == nullptr || button != &enableButton)
        return;

    const bool on = enableButton.getToggleState();
    parameter->beginChangeGesture();

    // The host may have set the same state since the last timer tick; then only the gesture is sent.
    auto& hostParameter = static_cast<juce::AudioProcessorParameter&> (*parameter);

    if ((hostParameter.getValue() >= 0.5f) != on)
    {
        const float value = on ? 1.0f : 0.0f;
        // Through the base reference, setValue only stores the value. The listener message that
        // follows tells the host, still inside the gesture.
        hostParameter.setValue (value);
        hostParameter.sendValueChangedMessageToListeners (value);
    }

    parameter->endChangeGesture();
}

void KalvorenAudioProcessorEditor::showAboutPanel() { aboutWindows.show (updateAvailable.load()); }

// Each tick copies the host's parameter values into the button and sliders without notifications,
// so nothing is echoed back. It also recomputes each read-out in its units, even while the editor
// is hidden.
void KalvorenAudioProcessorEditor::timerCallback()
{
    if (enableParameter != nullptr)
        enableButton.setToggleState (currentValue (*enableParameter) >= 0.5f, juce::dontSendNotification);

    for (auto& binding : sliderBindings)
    {
        if (binding.parameter == nullptr)
            continue;

        const auto v = (double) currentValue (*binding.parameter);
        binding.slider.setValue (v, juce::dontSendNotification);
        binding.display = binding.info.toUnits (v);
    }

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
    // Images are drawn through the current opacity, so it is set to full before any artwork.
    g.setOpacity (1.0f);

    // With Enable off, only the unlit background is drawn. No read-outs or meters appear, and the
    // meters' shown heights do not advance.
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

    // The targets are read with relaxed atomics on each paint, and drawMeter moves the shown
    // height one ballistic step toward them.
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
    // h is the lit height in pixels. The bottom h rows of the LED image fill the h rows above
    // meterBottom, so h = 100 fills y 241 to 341.
    const int h = MeterBallistics::step (target, shown);
    const auto leds = ScaledArtwork::bounds (ScaledArtwork::Asset::meterLeds);
    ScaledArtwork::draw (g,
                         ScaledArtwork::Asset::meterLeds,
                         { columnX, meterBottom - h, leds.getWidth(), h },
                         { 0, leds.getHeight() - h, leds.getWidth(), h });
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

    // A character without a glyph gives an empty area and is skipped. Any other is drawn at the
    // strip's own size with its top-left at (x, y).
    if (! area.isEmpty())
        ScaledArtwork::draw (g, ScaledArtwork::Asset::digitGlyphs, area.withPosition (x, y), area);
}

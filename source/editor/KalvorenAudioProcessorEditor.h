#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "AboutWindows.h"
#include "AccessibleButton.h"
#include "AccessibleSlider.h"
#include "EditorEnvironment.h"
#include "ScaledArtwork.h"
#include "ZoomPreference.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class KalvorenAudioProcessor;
class KeyboardAndReaderAccess;
struct ParameterInfo;

/**
    The plug-in window: a fixed 260 x 550 pixel face of bitmap controls, two LED output
    meters and four numeric read-outs. Each control is bound once, when the editor is built,
    to the parameter the processor lists under its ID; the editor writes a parameter when
    the user moves a control and a 50 ms timer copies every parameter back into its control.
*/
class KalvorenAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Slider::Listener,
                                     public juce::Timer,
                                     public juce::Button::Listener
{
public:
    explicit KalvorenAudioProcessorEditor (KalvorenAudioProcessor&);

    /** An editor whose update check and web-page button use another site than the maker's,
        and which learns the display language and opens pages through the given environment. */
    KalvorenAudioProcessorEditor (KalvorenAudioProcessor&, const juce::URL& site, const EditorEnvironment& = EditorEnvironment::system());

    ~KalvorenAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** The host's scale for the window; the user's zoom magnifies the face on top of it. A
        scale that is not a positive number is ignored. */
    void setScaleFactor (float newScale) override;

    /** The limits of the host's scale and the user's zoom together: beyond them the window
        would be larger than a screen shows (and too large to draw), or too small to use. */
    static constexpr float smallestScale = 0.25f;
    static constexpr float largestScale = 4.0f;

    /** A right-click on the face, outside the controls, offers the zooms of ZoomPreference. */
    void mouseDown (const juce::MouseEvent&) override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    void timerCallback() override;

    void buttonClicked (juce::Button*) override;

    /** Shows the About window, or the update prompt first while an update is known to be available. */
    void showAboutPanel();

    /** Set by the update check; the timer shows the notice badge while it is true. */
    std::atomic<bool>& getUpdateAvailable() noexcept { return updateAvailable; }

    /** The default sans-serif typeface that a display language such as "ja-JP" calls for,
        or an empty string where the framework's own default should stay. */
    static juce::String typefaceForDisplayLanguage (const juce::String& displayLanguage);

private:
    void showZoomMenu();
    void setUserZoom (int percent);
    void applyScale();
    void makeAccessible();

    /** A slider with the facts of its parameter, its look and its read-out, and the parameter
        object once the processor's list has named it; the listeners and the timer use this and
        never look a parameter up again.
    */
    struct SliderBinding
    {
        juce::Slider& slider;
        const ParameterInfo& info;
        juce::Slider::SliderStyle style;
        std::unique_ptr<juce::LookAndFeel>& lookAndFeelHolder;
        std::unique_ptr<juce::LookAndFeel> (*makeLookAndFeel)();
        double& display;
        juce::AudioParameterFloat* parameter = nullptr;
    };

    SliderBinding* bindingFor (const juce::String& parameterID);
    juce::AudioParameterFloat* boundParameter (const juce::Slider&) const;
    void bindEnableButton (juce::AudioParameterBool&);
    void bindSlider (SliderBinding&, juce::AudioParameterFloat&);
    static void drawWhole (juce::Graphics&, ScaledArtwork::Asset);
    void drawMeter (juce::Graphics&, int columnX, std::int32_t target, std::int32_t& shown);
    static void drawNumber (juce::Graphics&, int x, int y, int width, double value, bool showSign);
    static void drawDigitGlyph (juce::Graphics&, int x, int y, char c);

    // The update check runs on a thread that the editor never waits for, and it may still wait
    // for the server after the window has closed. The flag therefore lives in reference-counted
    // state that the thread co-owns: closing the window never waits for the network, and a late
    // answer reaches only the shared flag.
    std::shared_ptr<std::atomic<bool>> sharedUpdateFlag { std::make_shared<std::atomic<bool>> (false) };

    // Named apart from the base class's generic processor reference, which it would shadow.
    KalvorenAudioProcessor& kalvorenProcessor;
    const juce::URL site;
    const EditorEnvironment& environment;

    AccessibleButton<juce::ToggleButton> enableButton;
    AccessibleButton<juce::ImageButton> logoButton;
    AccessibleSlider levelSlider;
    AccessibleSlider senseSlider;
    AccessibleSlider amountSlider;
    AccessibleSlider sideChainSlider;

    double levelDisplay = 0.0;
    double senseDisplay = 0.0;
    double amountDisplay = 0.0;
    double sideChainDisplay = 0.0;

    std::int32_t meterShownLeft = 0;
    std::int32_t meterShownRight = 0;

    AccessibleButton<juce::ImageButton> noticeButton;

    std::atomic<bool>& updateAvailable { *sharedUpdateFlag };

    std::unique_ptr<juce::AlertWindow> updatePrompt;
    std::unique_ptr<juce::AlertWindow> aboutPanel;

    std::unique_ptr<juce::LookAndFeel> enableLookAndFeel;
    std::unique_ptr<juce::LookAndFeel> levelLookAndFeel;
    std::unique_ptr<juce::LookAndFeel> senseLookAndFeel;
    std::unique_ptr<juce::LookAndFeel> amountLookAndFeel;
    std::unique_ptr<juce::LookAndFeel> sideChainLookAndFeel;
    std::unique_ptr<juce::LookAndFeel> noticeLookAndFeel;

    juce::AudioParameterBool* enableParameter = nullptr;
    std::array<SliderBinding, 4> sliderBindings;

    AboutWindows aboutWindows { aboutPanel, updatePrompt, environment, site };

    ZoomPreference zoomPreference;
    float hostScale = 1.0f;
    int userZoomPercent = zoomPreference.load();

    // Last, so that it lets go of the controls before they go.
    std::unique_ptr<KeyboardAndReaderAccess> access;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KalvorenAudioProcessorEditor)
};

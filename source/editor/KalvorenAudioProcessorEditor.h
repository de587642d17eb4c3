#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class KalvorenAudioProcessor;
struct ParameterInfo;

/**
    The plug-in window: a fixed 260 x 550 pixel face of bitmap controls, two LED output
    meters and four numeric read-outs. Controls are bound to the processor's parameters
    by name; the editor writes a parameter when the user moves a control and a 50 ms
    timer copies every parameter back into its control.
*/
class KalvorenAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Slider::Listener,
                                     public juce::Timer,
                                     public juce::Button::Listener
{
public:
    explicit KalvorenAudioProcessorEditor (KalvorenAudioProcessor&);

    /** An editor whose update check and web-page button use another site than the maker's. */
    KalvorenAudioProcessorEditor (KalvorenAudioProcessor&, const juce::URL& site);
    ~KalvorenAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    void timerCallback() override;

    void buttonClicked (juce::Button*) override;

    /** Shows the About window, or the update prompt first while an update is known to be available. */
    void showAboutPanel();

    /** Title and eight-line message of the About window for a display language such as "ja-JP". */
    struct AboutText
    {
        juce::String title;
        juce::String message;
    };
    static AboutText aboutTextFor (const juce::String& displayLanguage);

    /** Where the About window and the update prompt learn the user's display language. */
    std::function<juce::String()> displayLanguage { []
                                                    { return juce::SystemStats::getDisplayLanguage(); } };

    /** Opens a page in the user's default browser; a failure is not reported. */
    std::function<void (const juce::URL&)> openInBrowser { [] (const juce::URL& page)
                                                           { page.launchInDefaultBrowser(); } };

    /** The default sans-serif typeface that a display language such as "ja-JP" calls for,
        or an empty string where the framework's own default should stay. */
    static juce::String typefaceForDisplayLanguage (const juce::String& displayLanguage);

private:
    // The update check runs on a thread that the editor never waits for, and it may still wait
    // for the server after the window has closed. The flag therefore lives in reference-counted
    // state that the thread co-owns: closing the window never waits for the network, and a late
    // answer reaches only the shared flag.
    std::shared_ptr<std::atomic<bool>> sharedUpdateFlag { std::make_shared<std::atomic<bool>> (false) };

public:
    /** Set by the update check; the timer shows the notice badge while it is true. */
    std::atomic<bool>& updateAvailable { *sharedUpdateFlag };

private:
    void showAboutWindow (const AboutText&);
    void showUpdatePrompt (const juce::String& language, const AboutText&);
    void answerUpdatePrompt (int result, const AboutText&);

    juce::AudioParameterFloat* findFloatParameter (const juce::Slider&) const;
    juce::AudioParameterBool* findBoolParameter (const juce::Button&) const;

    void bindSlider (juce::Slider&, const juce::AudioParameterFloat&, juce::Slider::SliderStyle, const ParameterInfo&, std::unique_ptr<juce::LookAndFeel>& lookAndFeel, std::unique_ptr<juce::LookAndFeel> newLookAndFeel);
    void drawMeter (juce::Graphics&, const juce::Image& leds, int columnX, std::int32_t target, std::int32_t& shown);
    static void drawNumber (juce::Graphics&, int x, int y, int width, double value, bool showSign);
    static void drawDigitGlyph (juce::Graphics&, int x, int y, char c);

    // Named apart from the base class's generic processor reference, which it would shadow.
    KalvorenAudioProcessor& kalvorenProcessor;
    const juce::URL site;

    juce::ToggleButton enableButton;
    juce::ImageButton logoButton;
    juce::Slider levelSlider;
    juce::Slider senseSlider;
    juce::Slider amountSlider;
    juce::Slider sideChainSlider;

    double levelDisplay = 0.0;
    double senseDisplay = 0.0;
    double amountDisplay = 0.0;
    double sideChainDisplay = 0.0;

    std::int32_t meterShownLeft = 0;
    std::int32_t meterShownRight = 0;

    juce::ImageButton noticeButton;

    std::unique_ptr<juce::AlertWindow> updatePrompt;
    std::unique_ptr<juce::AlertWindow> aboutPanel;

    std::unique_ptr<juce::LookAndFeel> enableLookAndFeel;
    std::unique_ptr<juce::LookAndFeel> levelLookAndFeel;
    std::unique_ptr<juce::LookAndFeel> senseLookAndFeel;
    std::unique_ptr<juce::LookAndFeel> amountLookAndFeel;
    std::unique_ptr<juce::LookAndFeel> sideChainLookAndFeel;
    std::unique_ptr<juce::LookAndFeel> noticeLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KalvorenAudioProcessorEditor)
};

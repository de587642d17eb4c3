/*
 * Shows the plug-in's editor in a window under a bar holding an audio-settings button, the current
 * device's description and, only on a shared ALSA device, a mute toggle. Content registers itself
 * as the session's onChange so the bar follows device and muting changes. It sizes itself to the
 * editor and resizes again whenever the editor's size changes. Closing the window asks the
 * application to quit.
 */
#include "LiveWindow.h"

#include "LiveSession.h"

namespace
{
// Height of the top bar; the editor is placed directly below it.
constexpr int barHeight = 32;
}

class LiveWindow::Content : public juce::Component
{
public:
    explicit Content (LiveSession& sessionToShow)
        : session (sessionToShow)
        , editor (session.getProcessor().createEditorIfNeeded())
    {
        settingsButton.onClick = [this] { showSettings(); };
        addAndMakeVisible (settingsButton);

        deviceLabel.setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (deviceLabel);

        muteButton.setTooltip ("Input and output are on the same device: the input stays muted so that a microphone "
                               "cannot pick up the speakers and howl.");
        // The session updates muting and then calls onChange, which resyncs the toggle from the
        // real mute state.
        muteButton.onClick = [this] { session.setMuteOnSameDevice (muteButton.getToggleState()); };
        // Added hidden; refresh shows it only while the feedback guard is active.
        addChildComponent (muteButton);

        if (editor != nullptr)
            addAndMakeVisible (*editor);

        // Replaces any earlier handler; the destructor clears it so the session never calls into a
        // destroyed component.
        session.onChange = [this] { refresh(); };
        refresh();
        fitEditor();
    }

    ~Content() override { session.onChange = nullptr; }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff202124)); }

    void resized() override
    {
        // Bar layout: 4 px inset, a 130 px settings button, a 6 px gap, a 110 px mute toggle on
        // the right when visible, and the label takes what is left.
        auto bar = getLocalBounds().removeFromTop (barHeight).reduced (4);
        settingsButton.setBounds (bar.removeFromLeft (130));
        bar.removeFromLeft (6);

        if (muteButton.isVisible())
            muteButton.setBounds (bar.removeFromRight (110));

        deviceLabel.setBounds (bar);

        // The editor keeps its own size; only its position is set here.
        if (editor != nullptr)
            editor->setTopLeftPosition (0, barHeight);
    }

    void childBoundsChanged (juce::Component* child) override
    {
        // An editor that zooms changes its own bounds, and this resizes the content to follow.
        if (child == editor.get())
            fitEditor();
    }

private:
    void fitEditor()
    {
        // Width is at least 320, or 400 without an editor; a 300×200 editor gives 320×232.
        const int width = editor != nullptr ? editor->getWidth() : 400;
        setSize (juce::jmax (width, 320), barHeight + (editor != nullptr ? editor->getHeight() : 0));
    }

    void refresh()
    {
        auto* device = session.getDeviceManager().getCurrentAudioDevice();
        deviceLabel.setText (device == nullptr ? juce::String ("No audio device")
                                               : device->getTypeName() + ": " + device->getName() + ", "
                                                     + juce::String (device->getCurrentSampleRate(), 0) + " Hz, "
                                                     + juce::String (device->getCurrentBufferSizeSamples()) + " frames",
                             juce::dontSendNotification);

        muteButton.setVisible (session.isFeedbackGuardActive());
        muteButton.setToggleState (session.isInputMuted(), juce::dontSendNotification);
        // The mute toggle may have appeared or vanished, so the bar is laid out again.
        resized();
    }

    void showSettings()
    {
        auto& processor = session.getProcessor();
        // Input channels range from 0 to all of the processor's inputs and outputs from 0 to the
        // main bus's outputs; the four false flags turn off the selector's optional panels.
        auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (session.getDeviceManager(),
                                                                              0,
                                                                              processor.getTotalNumInputChannels(),
                                                                              0,
                                                                              processor.getMainBusNumOutputChannels(),
                                                                              false,
                                                                              false,
                                                                              false,
                                                                              false);
        selector->setSize (500, 420);

        juce::DialogWindow::LaunchOptions options;
        // The dialog takes ownership of the selector.
        options.content.setOwned (selector.release());
        options.dialogTitle = "Audio Settings";
        options.dialogBackgroundColour = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = true;
        options.resizable = false;
        // Opens without blocking; a device chosen there reaches the session through the device
        // manager's change broadcast.
        options.launchAsync();
    }

    LiveSession& session;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::TextButton settingsButton { "Audio Settings..." };
    juce::Label deviceLabel;
    juce::ToggleButton muteButton { "Mute input" };
};

LiveWindow::LiveWindow (LiveSession& sessionToShow)
    : juce::DocumentWindow ("Kalvoren Live",
                            juce::Colour (0xff202124),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
    , session (sessionToShow)
{
    setUsingNativeTitleBar (true);
    // The window owns the content and sizes itself to it, so the next line centres at the
    // content's size.
    setContentOwned (new Content (session), true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

// Content goes first, while the session it points to is still alive, so its destructor can clear
// onChange.
LiveWindow::~LiveWindow() { clearContentComponent(); }

// Closing the window ends the application instead of just hiding the window.
void LiveWindow::closeButtonPressed() { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

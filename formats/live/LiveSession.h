#pragma once

#include "LiveAudioCallback.h"

class JackDevice;

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

/**
    The processor playing from an audio device, with what is remembered between runs in the
    settings file: the device and its channels, the JACK connections of Kalvoren's ports
    and the plug-in's state.

    The input is muted only where feedback through the speakers is likely: input and
    output on the same ALSA device. On JACK the user does the routing, so input flows from
    the start.
*/
class LiveSession : private juce::ChangeListener, private juce::Timer
{
public:
    enum class Devices
    {
        jackOrAlsa,
        jackOnly
    };

    /** Creates the processor with the remembered plug-in state; no audio flows until start(). */
    LiveSession (juce::PropertiesFile& settings, Devices devices);
    ~LiveSession() override;

    /** A raw saved-state block as the plug-in saves it; fails for anything else. */
    juce::Result loadState (const juce::MemoryBlock& state);

    /** Sets a parameter by its name to a 0-to-1 value. */
    juce::Result setParameter (const juce::String& name, double normalised);

    /** Opens the remembered device, or the default one: JACK when a server runs, otherwise ALSA.
        Fails when none opens; a device chosen afterwards plays all the same. */
    juce::Result start();

    /** Writes the device, the JACK connections and the plug-in's state to the settings file. */
    void save();

    /** "JACK client Kalvoren at 48000 Hz, 256 frames", or the ALSA device's name. */
    juce::String describeDevice();

    /** Whether the input is muted against feedback; the user may override it. */
    bool isFeedbackGuardActive() const;
    void setMuteOnSameDevice (bool shouldMute);
    bool isInputMuted() const noexcept { return callback.isInputMuted(); }

    juce::AudioProcessor& getProcessor() noexcept { return *processor; }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
    LiveAudioCallback& getCallback() noexcept { return callback; }

    /** Called on the message thread whenever the device or the input muting changes. */
    std::function<void()> onChange;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void deviceChanged();
    void graphChanged (bool portsAppeared);
    void rememberConnections (JackDevice&);
    void updateMuting();
    JackDevice* getJackDevice();
    juce::StringArray portNames (bool inputs) const;

    juce::PropertiesFile& settings;
    const Devices devices;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioDeviceManager deviceManager;
    LiveAudioCallback callback;
    std::unique_ptr<juce::XmlElement> rememberedConnections;
    JackDevice* watchedJackDevice = nullptr;
    bool portsAppearedSinceUpdate = false;
    bool muteOnSameDevice = true;
};

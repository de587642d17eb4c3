/*
 * Owns the processor, the device manager and the callback that joins them, and keeps its settings
 * in the properties file. The constructor restores the plug-in state, the mute choice and the
 * remembered JACK connections, and registers the device types. start() opens a device and attaches
 * the callback. From then on, each device change runs deviceChanged, which reconnects JACK ports
 * and updates input muting. JACK graph changes are batched by a short timer, merged with the
 * remembered connections and written out; save() writes every key at once.
 */
#include "LiveSession.h"

#include "JackDevice.h"
#include "JackDeviceType.h"
#include "processor/SavedStateBlock.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

namespace
{
// The same keys are read in the constructor and start() and written in save() and timerCallback.
const char* const audioSetupKey = "audioSetup";
const char* const connectionsKey = "jackConnections";
const char* const pluginStateKey = "pluginState";
const char* const muteKey = "muteInputOnSameDevice";

/** The JACK client's name, as users find it in their patchbays. */
const char* const clientName = "Kalvoren";
} // namespace

LiveSession::LiveSession (juce::PropertiesFile& settingsToUse, Devices devicesToOffer)
    : settings (settingsToUse)
    , devices (devicesToOffer)
    , processor (juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Standalone))
    , callback (*processor)
{
    juce::MemoryBlock state;

    // A missing or undecodable value leaves the block empty, so a first run keeps the processor's
    // defaults.
    if (state.fromBase64Encoding (settings.getValue (pluginStateKey)) && state.getSize() > 0)
        processor->setStateInformation (state.getData(), (int) state.getSize());

    // Muting on a shared device defaults to on.
    muteOnSameDevice = settings.getBoolValue (muteKey, true);

    if (auto remembered = settings.getXmlValue (connectionsKey))
        rememberedConnections = std::move (remembered);
    else
        rememberedConnections = std::make_unique<juce::XmlElement> ("CONNECTIONS");

    // JACK port names come from the processor's enabled buses, which is why the processor is
    // created first.
    deviceManager.addAudioDeviceType (std::make_unique<JackDeviceType> (clientName, portNames (true), portNames (false)));

    // ALSA is offered only in the jackOrAlsa mode.
    if (devices == Devices::jackOrAlsa)
        deviceManager.addAudioDeviceType (
            std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_ALSA()));
}

LiveSession::~LiveSession()
{
    // The listener and the audio callback are detached before the device closes, so no device
    // event reaches a half-destroyed session.
    deviceManager.removeChangeListener (this);
    deviceManager.removeAudioCallback (&callback);
    deviceManager.closeAudioDevice();
}

juce::StringArray LiveSession::portNames (bool inputs) const
{
    juce::StringArray names;

    for (int index = 0; index < processor->getBusCount (inputs); ++index)
    {
        const auto* bus = processor->getBus (inputs, index);

        if (bus == nullptr || ! bus->isEnabled())
            continue;

        const auto layout = bus->getCurrentLayout();

        for (int channel = 0; channel < layout.size(); ++channel)
            names.add (bus->getName().toLowerCase().replaceCharacter (' ', '_') + "_"
                       + juce::AudioChannelSet::getAbbreviatedChannelTypeName (layout.getTypeOfChannel (channel)));
    }

    return names;
}

juce::Result LiveSession::loadState (const juce::MemoryBlock& state)
{
    juce::MemoryBlock current;
    processor->getStateInformation (current);
    // Reads the root element of both blocks and compares their tag names, so the loaded state must
    // have the same root tag as what the processor itself saves.
    const auto currentXml = SavedStateBlock::readRootElement (current.getData(), current.getSize());
    const auto loadedXml = SavedStateBlock::readRootElement (state.getData(), state.getSize());

    // The processor ignores a block it cannot read, so a wrong file is caught here instead of
    // running with settings the user did not expect.
    if (currentXml == nullptr || loadedXml == nullptr || ! loadedXml->getTagName().equalsIgnoreCase (currentXml->getTagName()))
        return juce::Result::fail ("not a saved state of " + processor->getName());

    processor->setStateInformation (state.getData(), (int) state.getSize());
    return juce::Result::ok();
}

juce::Result LiveSession::setParameter (const juce::String& name, double normalised)
{
    for (auto* parameter : processor->getParameters())
    {
        // Names are matched without regard to case, and the first matching parameter is set.
        if (parameter->getName (64).equalsIgnoreCase (name))
        {
            parameter->setValueNotifyingHost ((float) normalised);
            return juce::Result::ok();
        }
    }

    return juce::Result::fail ("the plug-in has no parameter " + name);
}

juce::Result LiveSession::start()
{
    // A JACK-only session ignores any remembered device setup.
    const auto savedSetup = devices == Devices::jackOrAlsa ? settings.getXmlValue (audioSetupKey) : nullptr;
    const auto error =
        deviceManager.initialise (processor->getTotalNumInputChannels(), processor->getMainBusNumOutputChannels(), savedSetup.get(), true);

    // A device chosen later in the audio settings plays as well.
    deviceManager.addAudioCallback (&callback);
    deviceManager.addChangeListener (this);
    // Called directly so the first device gets its connections and muting even before any change
    // broadcast.
    deviceChanged();

    if (deviceManager.getCurrentAudioDevice() == nullptr)
    {
        if (devices == Devices::jackOnly)
            return juce::Result::fail ("no JACK server is running (start jackd, or PipeWire with its JACK support)");

        return juce::Result::fail ("no audio device could be opened" + (error.isNotEmpty() ? ": " + error : juce::String()));
    }

    return juce::Result::ok();
}

JackDevice* LiveSession::getJackDevice() { return dynamic_cast<JackDevice*> (deviceManager.getCurrentAudioDevice()); }

void LiveSession::deviceChanged()
{
    auto* jack = getJackDevice();

    // The graph hook is installed only when the device object differs from the one already
    // watched.
    if (jack != nullptr && jack != watchedJackDevice)
        jack->onGraphChanged = [this] (bool portsAppeared) { graphChanged (portsAppeared); };

    watchedJackDevice = jack;

    // Reopening the client, for other channels, breaks its connections; they come back here.
    if (jack != nullptr)
        jack->connectTo (*rememberedConnections);

    updateMuting();

    if (onChange != nullptr)
        onChange();
}

void LiveSession::graphChanged (bool portsAppeared)
{
    // ORed so that a burst of changes in which any one added ports still triggers a reconnect.
    portsAppearedSinceUpdate = portsAppearedSinceUpdate || portsAppeared;

    // A client that quits breaks its connections before its ports go; waiting a moment lets
    // both arrive, so a connection to a program that is gone is still remembered.
    startTimer (250);
}

void LiveSession::timerCallback()
{
    // One-shot: each graph change restarts the 250 ms wait, and this runs once after the last one.
    stopTimer();
    auto* jack = getJackDevice();

    if (jack == nullptr)
        return;

    // A program the user connected before has come back.
    if (std::exchange (portsAppearedSinceUpdate, false))
        jack->connectTo (*rememberedConnections);

    rememberConnections (*jack);
    settings.setValue (connectionsKey, rememberedConnections.get());
    settings.saveIfNeeded();
}

void LiveSession::rememberConnections (JackDevice& jack)
{
    // The connections went with the server, not by the user's choice.
    if (! jack.isServerRunning())
        return;

    auto current = jack.describeConnections();

    // Connections to ports that do not exist now are kept for when their program returns.
    for (const auto* connection : rememberedConnections->getChildWithTagNameIterator ("CONNECTION"))
        if (! jack.hasPort (connection->getStringAttribute ("peer")))
            current->addChildElement (new juce::XmlElement (*connection));

    rememberedConnections = std::move (current);
}

void LiveSession::save()
{
    if (auto* jack = getJackDevice())
    {
        rememberConnections (*jack);
        settings.setValue (connectionsKey, rememberedConnections.get());
    }

    // JACK-only sessions never store a device setup, matching start(), which never reads one.
    if (devices == Devices::jackOrAlsa)
    {
        if (auto setup = deviceManager.createStateXml())
            settings.setValue (audioSetupKey, setup.get());
    }

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    // Stored as base64 text, which the constructor decodes.
    settings.setValue (pluginStateKey, state.toBase64Encoding());
    settings.setValue (muteKey, muteOnSameDevice);
    settings.saveIfNeeded();
}

juce::String LiveSession::describeDevice()
{
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
        return "no audio device";

    const auto format =
        juce::String (device->getCurrentSampleRate(), 0) + " Hz, " + juce::String (device->getCurrentBufferSizeSamples()) + " frames";

    if (auto* jack = getJackDevice())
    {
        juce::StringArray ports;

        for (const auto& port : portNames (true))
            ports.add (jack->getClientName() + ":" + port);

        for (const auto& port : portNames (false))
            ports.add (jack->getClientName() + ":" + port);

        return "JACK client " + jack->getClientName() + " at " + format + "; ports " + ports.joinIntoString (", ");
    }

    return device->getTypeName() + " device " + device->getName() + " at " + format;
}

bool LiveSession::isFeedbackGuardActive() const
{
    const auto setup = deviceManager.getAudioDeviceSetup();
    // Active only on ALSA when input and output name the same device; empty names are excluded so
    // two unset names do not count as one device.
    return deviceManager.getCurrentAudioDeviceType() == "ALSA" && setup.inputDeviceName.isNotEmpty()
           && setup.inputDeviceName == setup.outputDeviceName;
}

void LiveSession::setMuteOnSameDevice (bool shouldMute)
{
    muteOnSameDevice = shouldMute;
    updateMuting();

    if (onChange != nullptr)
        onChange();
}

// Input is muted only when the user's choice and the feedback guard both hold.
void LiveSession::updateMuting() { callback.setInputMuted (muteOnSameDevice && isFeedbackGuardActive()); }

void LiveSession::changeListenerCallback (juce::ChangeBroadcaster*) { deviceChanged(); }

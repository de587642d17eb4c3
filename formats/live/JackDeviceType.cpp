/*
 * Offers JACK to the device manager as at most one device, named after the client.
 * scanForDevices() probes for a running server and caches the answer, and getDeviceNames() lists
 * the client name only if the last probe succeeded. createDevice() opens a client of that name and
 * passes it, with the port names, to a new JackDevice. Every client is opened with
 * JackNoStartServer, so no server is started.
 */
#include "JackDeviceType.h"

#include "JackDevice.h"

namespace
{
// libjack prints its attempts to reach a server; the program reports failures in its own words.
void ignoreJackMessage (const char*) {}

// Called from both the constructor and the static probe, so library messages stay silent even when
// the probe runs without a device type.
void quietenJack()
{
    jack_set_error_function (ignoreJackMessage);
    jack_set_info_function (ignoreJackMessage);
}
} // namespace

JackDeviceType::JackDeviceType (juce::String clientNameToUse, juce::StringArray inputs, juce::StringArray outputs)
    : juce::AudioIODeviceType ("JACK")
    , clientName (std::move (clientNameToUse))
    , inputPortNames (std::move (inputs))
    , outputPortNames (std::move (outputs))
{
    quietenJack();
}

bool JackDeviceType::isServerRunning()
{
    quietenJack();
    jack_status_t status {};

    // The probe client is closed at once; its only purpose is to show that a server answered.
    if (auto* probe = jack_client_open ("Kalvoren probe", JackNoStartServer, &status))
    {
        jack_client_close (probe);
        return true;
    }

    return false;
}

void JackDeviceType::scanForDevices() { serverRunning = isServerRunning(); }

juce::StringArray JackDeviceType::getDeviceNames (bool) const
{
    return serverRunning ? juce::StringArray (clientName) : juce::StringArray();
}

int JackDeviceType::getDefaultDeviceIndex (bool) const { return 0; }

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    // Any JackDevice counts as the single device at index 0.
    return dynamic_cast<JackDevice*> (device) != nullptr ? 0 : -1;
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    // Either name matching is enough, since input and output are one device.
    if (outputDeviceName != clientName && inputDeviceName != clientName)
        return nullptr;

    jack_status_t status {};
    auto* client = jack_client_open (clientName.toRawUTF8(), JackNoStartServer, &status);
    // The server may give the client another name when this one is taken; getClientName() on the
    // device reports it.
    return client != nullptr ? new JackDevice (clientName, client, inputPortNames, outputPortNames) : nullptr;
}

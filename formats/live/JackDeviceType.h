#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/**
    JACK as the device manager offers it: while a JACK server (JACK 2 or PipeWire's) runs,
    one device, the program's own client with the given ports; without a server, none.
    A server is never started by us.
*/
class JackDeviceType : public juce::AudioIODeviceType
{
public:
    JackDeviceType (juce::String clientName, juce::StringArray inputPortNames, juce::StringArray outputPortNames);

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    /** Whether a JACK server answers now. */
    static bool isServerRunning();

private:
    juce::String clientName;
    juce::StringArray inputPortNames, outputPortNames;
    bool serverRunning = false;
};

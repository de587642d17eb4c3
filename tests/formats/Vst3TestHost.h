#pragma once

#include <juce_core/juce_core.h>

namespace Steinberg::Vst
{
class IComponent;
}

/**
    Loads the built Kalvoren.vst3 with the system loader and talks to its audio
    component through the VST3 interfaces only, as a host restoring a session does.
*/
class Vst3TestHost
{
public:
    Vst3TestHost();
    ~Vst3TestHost();

    bool isRunning() const noexcept { return component != nullptr; }

    bool setState (const juce::MemoryBlock&);
    juce::MemoryBlock getState();

private:
    void* module = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
};

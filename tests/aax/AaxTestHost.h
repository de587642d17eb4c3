#pragma once

#include "AaxTestModule.h"
#include "RecordingDescriptionHost.h"
#include "RecordingInstanceHost.h"

#include <memory>
#include <string>
#include <vector>

/**
    A host session over Kalvoren.aaxdll: startup, registration through a recording
    description host, then instances made through the factories the description named.
    The destructor releases whatever is left and shuts the library down.
*/
class AaxTestHost
{
public:
    AaxTestHost();
    ~AaxTestHost();

    /** ACFRegisterPlugin into a fresh record; answers its result. */
    KvAaxResult registerPlugin();

    const RecordingDescriptionHost::Effect* effect() const;

    /** One instance; released with the host or by releaseInstance. */
    struct Instance
    {
        KvAaxEffectParameters* parameters = nullptr;
        RecordingInstanceHost host;

        double value (const std::string& id) const;
        KvAaxResult set (const std::string& id, double normalisedValue);
        std::vector<uint8_t> chunk (uint32_t chunkId) const;
        /** Runs one block in place over separate input and output copies; answers the result. */
        KvAaxResult process (std::vector<std::vector<float>>& channels, const std::vector<float>* sideChain);
    };

    /** Creates and initialises an instance for the given main stem format. */
    Instance& createInstance (int32_t stemFormat = kvAaxStemStereo, double sampleRate = 48000.0);
    void releaseInstance (Instance&);

    const AaxTestModule* module;
    RecordingDescriptionHost description;
    KvAaxPluginDefinition* definition = nullptr;

private:
    std::vector<std::unique_ptr<Instance>> instances;
};

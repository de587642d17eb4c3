// The module's one export, clap_entry, and the factory behind it: one plug-in, Kalvoren.
#include "ClapPluginInstance.h"

#include <cstring>

namespace
{
// The host reads this list up to the null entry, so the null must stay last.
const char* const features[] = { "audio-effect", "mixing", "mono", "stereo", nullptr };

const KvClapPluginDescriptor descriptor {
    KV_CLAP_VERSION_INIT,
    "com.varne-audio.kalvoren",
    JucePlugin_Name,
    JucePlugin_Manufacturer,
    "https://www.varne-audio.com/",
    "https://www.varne-audio.com/",
    "https://www.varne-audio.com/",
    JucePlugin_VersionString,
    "Rides a track's level toward a target level, lifted by a side-chain",
    features,
};

// The three entries count the plug-ins, return a descriptor by index, and create an instance. Only
// index 0 exists, and any other index returns null.
const KvClapPluginFactory factory {
    [] (const KvClapPluginFactory*) -> uint32_t { return 1; },
    [] (const KvClapPluginFactory*, uint32_t index) { return index == 0 ? &descriptor : nullptr; },
    [] (const KvClapPluginFactory*, const KvClapHost* host, const char* pluginId) -> const KvClapPlugin*
    {
        // The requested ID is compared with descriptor.id, so a request naming any other plug-in,
        // or a null ID, gets null.
        if (pluginId == nullptr || std::strcmp (pluginId, descriptor.id) != 0)
            return nullptr;

        // &descriptor stays valid for as long as the module is loaded, because it is a
        // namespace-scope constant.
        return ClapPluginInstance::create (host, &descriptor);
    },
};
} // namespace

// The entry fields are init, deinit and factory lookup. init always succeeds and deinit does
// nothing. Only the plug-in factory ID returns the factory; every other ID returns null.
extern "C" KALVOREN_CLAP_EXPORT const KvClapPluginEntry clap_entry {
    KV_CLAP_VERSION_INIT,
    // Nothing to set up per module: each instance starts JUCE for itself.
    [] (const char*) { return true; },
    [] {},
    [] (const char* factoryId) -> const void*
    { return factoryId != nullptr && std::strcmp (factoryId, KV_CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr; },
};

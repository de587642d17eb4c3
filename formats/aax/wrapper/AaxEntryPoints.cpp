/*
 * Exports the C entry points a host calls to start the library, register the plug-in, query it and
 * shut it down. A host-services object given at startup is retained in a file-level pointer and
 * released at shutdown or when startup runs again. Registration hands the description work to
 * AaxPluginDescription, and the unload query reports the live-object count kept by AaxLiveObjects.
 */
#include "AaxLiveObjects.h"
#include "AaxPluginDescription.h"
#include "AaxResultError.h"
#include "KalvorenAaxInterface.h"

#include <utility>

namespace
{
KvAaxHostServices* hostServices = nullptr;

void dropHostServices() noexcept
{
    // The pointer is cleared before the release, so the stored object is released at most once
    // even when this runs again.
    if (auto* services = std::exchange (hostServices, nullptr))
        services->release();
}
} // namespace

extern "C"
{
    KALVOREN_AAX_EXPORT KvAaxResult ACFStartup (KvAaxHostServices* services)
    {
        return AaxResultError::guard (
            [&]
            {
                // The new object is retained before the old one is dropped, which keeps it alive
                // when a host passes the same services object twice.
                if (services != nullptr)
                    services->retain();

                dropHostServices();
                hostServices = services;
                return (KvAaxResult) kvAaxOk;
            });
    }

    KALVOREN_AAX_EXPORT KvAaxResult ACFRegisterPlugin (KvAaxDescriptionHost* host, KvAaxPluginDefinition** definition)
    {
        return AaxResultError::guard (
            [&]
            {
                if (host == nullptr || definition == nullptr)
                    return (KvAaxResult) kvAaxErrorNullObject;

                *definition = nullptr;
                // The output was nulled just above, so a failure here, or a null definition from
                // the host, leaves the host holding null.
                const auto result = AaxPluginDescription::describe (*host);

                if (result != kvAaxOk)
                    return result;

                *definition = host->pluginDefinition();
                return *definition != nullptr ? (KvAaxResult) kvAaxOk : (KvAaxResult) kvAaxErrorNullObject;
            });
    }

    KALVOREN_AAX_EXPORT KvAaxResult ACFRegisterComponent (KvAaxDescriptionHost*, uint32_t, void** component)
    {
        // No components are offered, and the output is still nulled so the host never reads a
        // stale pointer.
        if (component != nullptr)
            *component = nullptr;

        return kvAaxOk;
    }

    KALVOREN_AAX_EXPORT KvAaxResult ACFGetClassFactory (void*, const KvAaxClassId*, const KvAaxClassId*, void** factory)
    {
        if (factory != nullptr)
            *factory = nullptr;

        return kvAaxErrorUnimplemented;
    }

    // Returns the number of wrapper objects still alive, zero once every one is gone.
    KALVOREN_AAX_EXPORT int32_t ACFCanUnloadNow (void*) { return AaxLiveObjects::count().load(); }

    KALVOREN_AAX_EXPORT KvAaxResult ACFGetSDKVersion (uint64_t* version)
    {
        if (version == nullptr)
            return kvAaxErrorNullObject;

        *version = kvAaxInterfaceVersion;
        return kvAaxOk;
    }

    KALVOREN_AAX_EXPORT KvAaxResult ACFShutdown (void*)
    {
        return AaxResultError::guard (
            []
            {
                dropHostServices();
                return (KvAaxResult) kvAaxOk;
            });
    }
}

// Loads Kalvoren.aaxdll under Wine the way an AAX host starts a plug-in module: resolves the
// seven entry points, starts the module with host services, asks for its interface version,
// and shuts it down again, checking the module's hold on the services on the way.
//
//   AaxModuleCheck <module>
//
// Exit status 0 when every check passed; each failure is printed.

#include "KalvorenAaxInterface.h"

#include <cstdio>
#include <string>
#include <windows.h>

namespace
{
int failures = 0;

void check (bool condition, const std::string& what)
{
    if (! condition)
    {
        std::fprintf (stderr, "FAILED: %s\n", what.c_str());
        ++failures;
    }
}

struct CountingServices final : KvAaxHostServices
{
    void retain() override { ++references; }
    void release() override { --references; }

    int references = 0;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <module>\n", argv[0]);
        return 2;
    }

    auto* module = LoadLibraryA (argv[1]);
    if (module == nullptr)
    {
        std::fprintf (stderr, "FAILED: cannot load %s\n", argv[1]);
        return 1;
    }

    const char* names[] = { "ACFStartup", "ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory", "ACFCanUnloadNow", "ACFGetSDKVersion", "ACFShutdown" };
    for (auto* name : names)
        check (GetProcAddress (module, name) != nullptr, std::string ("entry point ") + name);

    auto startup = (decltype (&ACFStartup)) (void*) GetProcAddress (module, "ACFStartup");
    auto registerPlugin = (decltype (&ACFRegisterPlugin)) (void*) GetProcAddress (module, "ACFRegisterPlugin");
    auto canUnloadNow = (decltype (&ACFCanUnloadNow)) (void*) GetProcAddress (module, "ACFCanUnloadNow");
    auto getSdkVersion = (decltype (&ACFGetSDKVersion)) (void*) GetProcAddress (module, "ACFGetSDKVersion");
    auto shutdown = (decltype (&ACFShutdown)) (void*) GetProcAddress (module, "ACFShutdown");

    if (failures == 0)
    {
        CountingServices services;
        check (startup (&services) == kvAaxOk, "startup succeeds");
        check (services.references == 1, "the module holds the host services while started");

        uint64_t version = 0;
        check (getSdkVersion (&version) == kvAaxOk && version == kvAaxInterfaceVersion, "interface version");
        check (getSdkVersion (nullptr) == kvAaxErrorNullObject, "a missing version pointer is refused");

        KvAaxPluginDefinition* definition = nullptr;
        check (registerPlugin (nullptr, &definition) == kvAaxErrorNullObject && definition == nullptr,
               "describing to no host is refused");
        check (canUnloadNow (nullptr) == 0, "no live objects after start-up");

        check (shutdown (nullptr) == kvAaxOk, "shutdown succeeds");
        check (services.references == 0, "shutdown lets the host services go");
    }

    check (FreeLibrary (module) != 0, "module unloads");

    std::printf ("%s: %s\n", argv[1], failures == 0 ? "all checks passed" : "checks failed");
    return failures == 0 ? 0 : 1;
}

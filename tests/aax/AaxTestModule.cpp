/*
 * Loads the plug-in library once through juce::DynamicLibrary and resolves its seven entry points
 * into an AaxTestModule that is kept for the whole run.
 */
#include "AaxTestModule.h"

#include <gtest/gtest.h>

namespace
{
template <typename Function>
bool resolve (juce::DynamicLibrary& library, const char* name, Function& function)
{
    // The symbol's address is cast to the function-pointer type of the field being filled; a
    // missing symbol leaves that field null.
    function = reinterpret_cast<Function> (library.getFunction (name));
    return function != nullptr;
}

AaxTestModule load()
{
    AaxTestModule module;
    // Held by shared_ptr so the copy that load returns shares the one open library handle.
    module.library = std::make_shared<juce::DynamicLibrary>();

    if (! module.library->open (KALVOREN_AAX_MODULE))
    {
        ADD_FAILURE() << "cannot load " << KALVOREN_AAX_MODULE;
        return module;
    }

    bool complete = resolve (*module.library, "ACFStartup", module.startup);
    // resolve is called before the && so that every entry point is still looked up after one is
    // found missing.
    complete = resolve (*module.library, "ACFRegisterPlugin", module.registerPlugin) && complete;
    complete = resolve (*module.library, "ACFRegisterComponent", module.registerComponent) && complete;
    complete = resolve (*module.library, "ACFGetClassFactory", module.getClassFactory) && complete;
    complete = resolve (*module.library, "ACFCanUnloadNow", module.canUnloadNow) && complete;
    complete = resolve (*module.library, "ACFGetSDKVersion", module.getSdkVersion) && complete;
    complete = resolve (*module.library, "ACFShutdown", module.shutdown) && complete;

    if (! complete)
    {
        ADD_FAILURE() << "an entry point is missing from " << KALVOREN_AAX_MODULE;
        return module;
    }

    module.loaded = true;

    return module;
}
} // namespace

// The static is initialised on the first call only; if loading failed, every later call adds a
// failure to the test that made it and answers null.
const AaxTestModule* AaxTestModule::get()
{
    // Loaded for the whole run, as a host keeps a plug-in library it still lists.
    static const AaxTestModule module = load();

    if (! module.loaded)
    {
        ADD_FAILURE() << "Kalvoren.aaxdll is not loaded";
        return nullptr;
    }

    return &module;
}

void* AaxTestModule::exportedSymbol (const char* name) const { return library->getFunction (name); }

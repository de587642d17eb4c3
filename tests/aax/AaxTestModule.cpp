#include "AaxTestModule.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace
{
template <typename Function>
bool resolve (void* handle, const char* name, Function& function)
{
    function = reinterpret_cast<Function> (dlsym (handle, name));
    return function != nullptr;
}

AaxTestModule load()
{
    AaxTestModule module;
    module.handle = dlopen (KALVOREN_AAX_MODULE, RTLD_NOW | RTLD_LOCAL);

    if (module.handle == nullptr)
    {
        ADD_FAILURE() << "cannot load " << KALVOREN_AAX_MODULE << ": " << dlerror();
        return module;
    }

    bool complete = resolve (module.handle, "ACFStartup", module.startup);
    complete = resolve (module.handle, "ACFRegisterPlugin", module.registerPlugin) && complete;
    complete = resolve (module.handle, "ACFRegisterComponent", module.registerComponent) && complete;
    complete = resolve (module.handle, "ACFGetClassFactory", module.getClassFactory) && complete;
    complete = resolve (module.handle, "ACFCanUnloadNow", module.canUnloadNow) && complete;
    complete = resolve (module.handle, "ACFGetSDKVersion", module.getSdkVersion) && complete;
    complete = resolve (module.handle, "ACFShutdown", module.shutdown) && complete;

    if (! complete)
    {
        ADD_FAILURE() << "an entry point is missing from " << KALVOREN_AAX_MODULE;
        module.handle = nullptr;
    }

    return module;
}
} // namespace

const AaxTestModule* AaxTestModule::get()
{
    // Stays loaded for the whole run, as a host keeps a plug-in library it still lists.
    static const AaxTestModule module = load();

    if (module.handle == nullptr)
    {
        ADD_FAILURE() << "Kalvoren.aaxdll is not loaded";
        return nullptr;
    }

    return &module;
}

void* AaxTestModule::exportedSymbol (const char* name) const
{
    return dlsym (handle, name);
}

/*
 * Loads a VST3 module with dlopen and calls its ModuleEntry. It then creates the first audio
 * effect class from the module's factory as an IComponent and initializes it. After that it passes
 * state in and out through the SDK's MemoryStream. A failing step leaves component null, which
 * isRunning reports, and setState and getState need a running component. The destructor undoes the
 * steps in reverse order: terminate and release the component, then ModuleExit and dlclose.
 */
#include "Vst3TestHost.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>

#include <dlfcn.h>

using namespace Steinberg;

Vst3TestHost::Vst3TestHost()
{
    module = dlopen (KALVOREN_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);

    if (module == nullptr)
        return;

    // Linux modules are told they are loaded before the factory is asked for.
    auto* moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (module, "ModuleEntry"));
    auto* getFactory = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (module, "GetPluginFactory"));

    if (moduleEntry == nullptr || getFactory == nullptr || ! moduleEntry (module))
        return;

    auto* factory = getFactory();

    // The search stops at the first audio effect class, even when creating it fails.
    for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
    {
        PClassInfo info;

        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            void* created = nullptr;

            if (factory->createInstance (info.cid, Vst::IComponent::iid, &created) == kResultOk)
                component = static_cast<Vst::IComponent*> (created);

            break;
        }
    }

    // The factory is only needed to create the component, which holds its own reference.
    if (factory != nullptr)
        factory->release();

    // No host context is passed; a component that refuses to initialize is dropped, so isRunning
    // is false.
    if (component != nullptr && component->initialize (nullptr) != kResultOk)
    {
        component->release();
        component = nullptr;
    }
}

Vst3TestHost::~Vst3TestHost()
{
    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }

    if (module != nullptr)
    {
        if (auto* moduleExit = reinterpret_cast<bool (*)()> (dlsym (module, "ModuleExit")))
            moduleExit();

        dlclose (module);
    }
}

bool Vst3TestHost::setState (const juce::MemoryBlock& state)
{
    MemoryStream stream;
    stream.write (const_cast<void*> (state.getData()), (int32) state.getSize(), nullptr);
    return component->setState (&stream) == kResultOk;
}

juce::MemoryBlock Vst3TestHost::getState()
{
    MemoryStream stream;

    if (component->getState (&stream) != kResultOk)
        return {};

    // An empty block means the component failed to write its state.
    return { stream.getData(), (size_t) stream.getSize() };
}

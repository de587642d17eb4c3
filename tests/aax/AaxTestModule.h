#pragma once

#include "KalvorenAaxInterface.h"

#include <juce_core/juce_core.h>

#include <memory>

/** The built Kalvoren.aaxdll, loaded once with the system loader, and its seven exports. */
struct AaxTestModule
{
    KvAaxStartupFunction startup = nullptr;
    KvAaxRegisterPluginFunction registerPlugin = nullptr;
    KvAaxRegisterComponentFunction registerComponent = nullptr;
    KvAaxGetClassFactoryFunction getClassFactory = nullptr;
    KvAaxCanUnloadNowFunction canUnloadNow = nullptr;
    KvAaxGetSdkVersionFunction getSdkVersion = nullptr;
    KvAaxShutdownFunction shutdown = nullptr;

    bool loaded = false;
    std::shared_ptr<juce::DynamicLibrary> library;

    /** The loaded module; fails the calling test (and answers null) if it cannot be loaded. */
    static const AaxTestModule* get();

    /** The address of any other symbol the module exports, or null. */
    void* exportedSymbol (const char* name) const;
};

#pragma once

#include <array>
#include <atomic>
#include <string>
#include <vector>

namespace Vst2
{
struct AEffect;
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace Vst2

/**
    A minimal VST2 host: loads the built Kalvoren.so with the system loader, calls its
    entry point with its own host callback and talks to the plug-in only through the
    AEffect structure, the way a DAW does.
*/
class Vst2TestHost
{
public:
    struct Settings
    {
        Vst2::VstIntPtr versionAnswer = 2400;
        Vst2::VstIntPtr processLevel = 2; // realtime
        double sampleRate = 48000.0;
        int blockSize = 512;
    };

    Vst2TestHost();
    explicit Vst2TestHost (Settings);
    ~Vst2TestHost();

    /** Calls the module's entry point; nullptr if the plug-in refused. */
    Vst2::AEffect* create();

    /** effOpen, the announced sample rate and block size, then effMainsChanged on. */
    Vst2::AEffect* createAndStart();

    /** effMainsChanged off if running, then effClose; answers effClose's answer. */
    Vst2::VstIntPtr close();

    Vst2::AEffect* effect() const noexcept { return plugin; }

    Vst2::VstIntPtr
        dispatch (Vst2::VstInt32 opcode, Vst2::VstInt32 index = 0, Vst2::VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);

    /** Runs a text opcode into a guarded buffer; fails the current test if the
        plug-in writes more than maxLength characters plus the terminator. */
    std::string text (Vst2::VstInt32 opcode, Vst2::VstInt32 index, int maxLength);

    void setMains (bool on);

    /** The five parameters in host order: Enable, Level, Sense, Amount, Side Chain. */
    using Values = std::array<float, 5>;

    Values parameterValues() const;
    void setParameterValues (const Values&);

    /** effGetChunk (index 0 bank, 1 program); empty when the plug-in gives nothing. */
    std::vector<char> chunk (Vst2::VstInt32 index = 0);

    /** The entry point of Kalvoren.so; the module stays loaded for the whole run. */
    static Vst2::AEffect* (*entryPoint()) (Vst2::audioMasterCallback);

    /** Another function the module exports by that name, or nullptr. */
    static void* moduleFunction (const char* name);

    // What the plug-in told the host.
    std::atomic<int> versionQueries { 0 };
    std::atomic<bool> versionQueryWasClean { true };
    std::atomic<int> automations { 0 };
    std::atomic<int> lastAutomatedIndex { -1 };
    std::atomic<int> timeQueries { 0 };

    /** The editor window size the plug-in last asked for (audioMasterSizeWindow), 0 x 0 before any request. */
    std::atomic<int> requestedWidth { 0 };
    std::atomic<int> requestedHeight { 0 };

private:
    static Vst2::VstIntPtr VSTCALLBACK
        callback (Vst2::AEffect*, Vst2::VstInt32 opcode, Vst2::VstInt32 index, Vst2::VstIntPtr value, void* ptr, float opt);
    Vst2::VstIntPtr answer (Vst2::VstInt32 opcode, Vst2::VstInt32 index, Vst2::VstIntPtr value, void* ptr, float opt);

    Settings settings;
    Vst2::AEffect* plugin = nullptr;
    bool running = false;
    Vst2::VstTimeInfo timeInfo {};
};

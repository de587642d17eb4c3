/*
 * Acts as a small VST2 host for the tests. It loads the module once, calls its entry point with a
 * static callback, and afterwards reaches the plug-in only through the AEffect dispatcher and
 * function pointers. The callback finds the owning host through the AEffect's resvd1 field, or
 * through a thread-local pointer while the entry point is still running. answer records what the
 * plug-in asked for and replies from Settings. create must come before any dispatch; close
 * switches mains off first when needed and clears the plug-in pointer.
 */
#include "Vst2TestHost.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstring>

namespace
{
// The entry point asks for the host's version before the AEffect exists, so the
// callback finds its host through this while VSTPluginMain runs.
thread_local Vst2TestHost* hostBeingCreated = nullptr;

// A fixed fill byte that lets text detect any write beyond the allowed length.
constexpr char sentinel = 0x55;
} // namespace

// Defaults are 48 kHz, 512-sample blocks, version answer 2400 and process level 2.
Vst2TestHost::Vst2TestHost()
    : Vst2TestHost (Settings {})
{
}

Vst2TestHost::Vst2TestHost (Settings s)
    : settings (s)
{
    // The time info answered to audioMasterGetTime: 120 bpm in 4/4, with flags marking tempo, time
    // signature and PPQ position as valid.
    timeInfo.sampleRate = settings.sampleRate;
    timeInfo.tempo = 120.0;
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
    timeInfo.flags = Vst2::kVstTempoValid | Vst2::kVstTimeSigValid | Vst2::kVstPpqPosValid;
}

Vst2TestHost::~Vst2TestHost()
{
    if (plugin != nullptr)
        close();
}

void* Vst2TestHost::moduleFunction (const char* name)
{
    // Loaded once and never unloaded, as most hosts do with plug-in modules.
    static juce::DynamicLibrary* const module = []() -> juce::DynamicLibrary*
    {
        // Static inside the lambda, so the library stays open until the program exits; a failed
        // open is reported once, and every later lookup returns nullptr.
        static juce::DynamicLibrary library;

        if (! library.open (KALVOREN_VST2_MODULE))
        {
            ADD_FAILURE() << "cannot load " << KALVOREN_VST2_MODULE;
            return nullptr;
        }

        return &library;
    }();

    return module != nullptr ? module->getFunction (name) : nullptr;
}

Vst2::AEffect* (*Vst2TestHost::entryPoint()) (Vst2::audioMasterCallback)
{
    using Entry = Vst2::AEffect* (*) (Vst2::audioMasterCallback);
    return reinterpret_cast<Entry> (moduleFunction ("VSTPluginMain"));
}

Vst2::AEffect* Vst2TestHost::create()
{
    auto* entry = entryPoint();

    if (entry == nullptr)
        return nullptr;

    // Set before calling the entry point so callbacks made during VSTPluginMain reach this host.
    // It is cleared afterwards, so a callback arriving with no resvd1 set returns 0.
    hostBeingCreated = this;
    plugin = entry (&Vst2TestHost::callback);
    hostBeingCreated = nullptr;

    // The callback reads this back to route each later call to the right host.
    if (plugin != nullptr)
        plugin->resvd1 = reinterpret_cast<Vst2::VstIntPtr> (this);

    return plugin;
}

Vst2::AEffect* Vst2TestHost::createAndStart()
{
    if (create() == nullptr)
        return nullptr;

    // Order matters: open, then rate and block size, then mains on, because the plug-in prepares
    // itself when switched on.
    dispatch (Vst2::effOpen);
    dispatch (Vst2::effSetSampleRate, 0, 0, nullptr, (float) settings.sampleRate);
    dispatch (Vst2::effSetBlockSize, 0, settings.blockSize);
    setMains (true);
    return plugin;
}

Vst2::VstIntPtr Vst2TestHost::close()
{
    if (running)
        setMains (false);

    const auto result = dispatch (Vst2::effClose);
    // Cleared so the destructor does not send effClose a second time.
    plugin = nullptr;
    return result;
}

void Vst2TestHost::setMains (bool on)
{
    dispatch (Vst2::effMainsChanged, 0, on ? 1 : 0);
    // Recorded whatever the plug-in answered, so close knows whether to switch off first.
    running = on;
}

Vst2TestHost::Values Vst2TestHost::parameterValues() const
{
    Values values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = plugin->getParameter (plugin, (Vst2::VstInt32) i);

    return values;
}

void Vst2TestHost::setParameterValues (const Values& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        plugin->setParameter (plugin, (Vst2::VstInt32) i, values[i]);
}

std::vector<char> Vst2TestHost::chunk (Vst2::VstInt32 index)
{
    void* data = nullptr;
    // The plug-in hands back a pointer to its own memory; the bytes are copied at once so the
    // result stays valid after later calls.
    const auto size = dispatch (Vst2::effGetChunk, index, 0, &data);

    if (size <= 0 || data == nullptr)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    return std::vector<char> (bytes, bytes + size);
}

Vst2::VstIntPtr Vst2TestHost::dispatch (Vst2::VstInt32 opcode, Vst2::VstInt32 index, Vst2::VstIntPtr value, void* ptr, float opt)
{
    return plugin->dispatcher (plugin, opcode, index, value, ptr, opt);
}

std::string Vst2TestHost::text (Vst2::VstInt32 opcode, Vst2::VstInt32 index, int maxLength)
{
    char buffer[256];
    std::memset (buffer, sentinel, sizeof (buffer));
    dispatch (opcode, index, 0, buffer);

    // Bounded by the buffer, so a string without a terminator yields 256.
    const auto length = strnlen (buffer, sizeof (buffer));
    EXPECT_LE (length, (size_t) maxLength) << "opcode " << opcode << " index " << index;

    // With maxLength 8, the terminator may sit at index 8, and indices 9 to 255 must still hold
    // the sentinel.
    for (auto i = (size_t) maxLength + 1; i < sizeof (buffer); ++i)
        if (buffer[i] != sentinel)
        {
            ADD_FAILURE() << "opcode " << opcode << " wrote beyond " << maxLength + 1 << " bytes";
            break;
        }

    // Capped at 255 characters, so an unterminated buffer never turns into a string of 256.
    return std::string (buffer, std::min (length, sizeof (buffer) - 1));
}

Vst2::VstIntPtr VSTCALLBACK
    Vst2TestHost::callback (Vst2::AEffect* effect, Vst2::VstInt32 opcode, Vst2::VstInt32 index, Vst2::VstIntPtr value, void* ptr, float opt)
{
    auto* host = effect != nullptr && effect->resvd1 != 0 ? reinterpret_cast<Vst2TestHost*> (effect->resvd1) : hostBeingCreated;

    return host != nullptr ? host->answer (opcode, index, value, ptr, opt) : 0;
}

Vst2::VstIntPtr Vst2TestHost::answer (Vst2::VstInt32 opcode, Vst2::VstInt32 index, Vst2::VstIntPtr value, void* ptr, float opt)
{
    switch (opcode)
    {
        case Vst2::audioMasterVersion:
            ++versionQueries;

            // The query counts as clean only if all its arguments are zero and it arrives before
            // the plug-in exists.
            if (index != 0 || value != 0 || ptr != nullptr || opt != 0.0f || plugin != nullptr)
                versionQueryWasClean = false;

            return settings.versionAnswer;

        case Vst2::audioMasterAutomate:
            lastAutomatedIndex = index;
            ++automations;
            return 0;

        case Vst2::audioMasterGetSampleRate:
            // The rate is truncated to an integer.
            return (Vst2::VstIntPtr) settings.sampleRate;

        case Vst2::audioMasterGetBlockSize:
            return settings.blockSize;

        case Vst2::audioMasterGetCurrentProcessLevel:
            return settings.processLevel;

        case Vst2::audioMasterGetTime:
            ++timeQueries;
            return reinterpret_cast<Vst2::VstIntPtr> (&timeInfo);

        case Vst2::audioMasterCanDo:
            // Only "sizeWindow" is claimed; every other capability answers 0.
            return ptr != nullptr && std::strcmp (static_cast<const char*> (ptr), "sizeWindow") == 0 ? 1 : 0;

        case Vst2::audioMasterSizeWindow:
            requestedWidth = index;
            requestedHeight = (int) value;
            return 1;

        case Vst2::audioMasterGetProductString:
            // ptr is assumed to point at a buffer large enough for this string.
            std::strcpy (static_cast<char*> (ptr), "Kalvoren test host");
            return 1;

        default:
            return 0;
    }
}

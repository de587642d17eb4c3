#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include "KalvorenClapInterface.h"

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

/**
    A bare CLAP host: loads the built Kalvoren.clap with the system loader (once, for the whole
    run, as hosts keep modules they list), creates the plug-in through clap_entry's factory and
    talks to it through the CLAP interface only. It offers the thread check, parameter, state,
    window, descriptor and timer extensions, and records what the plug-in asks of them.
*/
class ClapTestHost
{
public:
    /** The built Kalvoren.clap. */
    static const char* const kalvorenModule;

    /** A module's entry, initialised; null (and the calling test failed) if it cannot be loaded. */
    static const KvClapPluginEntry* entry (const char* modulePath = kalvorenModule);
    static const KvClapPluginFactory* factory (const char* modulePath = kalvorenModule);

    /** Creates and initialises the module's first plug-in on this thread, which becomes the
        host's main thread. */
    explicit ClapTestHost (const char* modulePath = kalvorenModule);
    ~ClapTestHost();

    ClapTestHost (const ClapTestHost&) = delete;
    ClapTestHost& operator= (const ClapTestHost&) = delete;

    bool isRunning() const noexcept { return plugin != nullptr; }
    const KvClapPlugin& instance() const noexcept { return *plugin; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->getExtension (plugin, id));
    }

    const KvClapPluginParams& params() const { return *extension<KvClapPluginParams> (KV_CLAP_EXT_PARAMS); }
    KvClapParamInfo parameterInfo (uint32_t index) const;
    double value (uint32_t index) const;

    /** Activates and starts processing; deactivate() undoes what was done of that. */
    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();

    /** Whether process() hands the plug-in the main input's buffers as its output too. */
    bool inPlace = true;

    struct Change
    {
        uint32_t time;
        uint32_t parameterIndex;
        double value;
    };

    /** Processes numFrames frames from startFrame: the main input in the first mainChannels
        channels of audio, the side chain in the sideChainChannels after them (with none, the
        host hands over the main input port alone);
        the output replaces the main channels. The changes arrive as the block's events. In
        64-bit, the host's buffers are doubles. */
    template <typename Sample>
    KvClapProcessStatus process (juce::AudioBuffer<Sample>& audio,
                                 int mainChannels,
                                 int sideChainChannels,
                                 int startFrame,
                                 int numFrames,
                                 const std::vector<Change>& changes = {});

    /** Events the plug-in sent in the last process or flush call. */
    std::vector<std::vector<char>> sentEvents;

    /** Sends changes outside processing, as a host does while the plug-in is inactive. */
    void flush (const std::vector<Change>& changes);

    juce::MemoryBlock saveState() const;
    bool loadState (const juce::MemoryBlock&, int bytesPerRead = 1 << 16) const;

    /** Runs the host's main loop for a while: callbacks the plug-in asked for, and descriptors
        that are ready and timers (Linux) or the thread's window messages (Windows). */
    void runMainLoop (int milliseconds);

    // What the plug-in asked of the host.
    std::atomic<int> callbackRequests { 0 };
    std::atomic<int> flushRequests { 0 };
    std::vector<uint32_t> rescans;
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    std::map<int, uint32_t> registeredFds;
    std::map<KvClapId, uint32_t> timers;

    /** The thread that made the host, and the one processing while process() runs. */
    std::thread::id mainThreadId() const noexcept { return mainThread; }
    std::thread::id audioThread;

private:
    KvClapHost host {};
    const KvClapPlugin* plugin = nullptr;
    std::thread::id mainThread;
    KvClapId nextTimer = 1;
    bool active = false;
    bool processing = false;
};

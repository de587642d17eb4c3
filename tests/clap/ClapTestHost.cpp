/*
 * Drives a built plug-in module the way a CLAP host would, holding only the entry, factory and
 * plug-in tables. Each callback the plug-in makes finds its ClapTestHost through hostData, and the
 * callbacks' tables are static and shared by every host. Parameter changes become event lists
 * built per call, and what the plug-in sends back is copied byte for byte into sentEvents. State
 * passes through streams that deliver or accept only a few bytes per call. The main loop hands
 * main-thread callbacks, ready descriptors and timers to the plug-in, or drains window messages on
 * Windows.
 */
#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#if defined(_WIN32)
    #ifndef NOMINMAX
        #define NOMINMAX
    #endif
    #include <windows.h>
#else
    #include <dlfcn.h>
    #include <poll.h>
#endif

namespace
{
// Casts without a check, so it is valid only for hosts whose hostData was set by the ClapTestHost
// constructor.
ClapTestHost& of (const KvClapHost* host) { return *static_cast<ClapTestHost*> (host->hostData); }

// Owns the parameter events of one call and exposes them through a table whose ctx is the list's
// own address, so the table must be used only while this list stays where it was built.
struct EventList
{
    std::vector<KvClapEventParamValue> events;

    KvClapInputEvents table { this,
                              [] (const KvClapInputEvents* list) { return (uint32_t) static_cast<EventList*> (list->ctx)->events.size(); },
                              [] (const KvClapInputEvents* list, uint32_t index) -> const KvClapEventHeader*
                              {
                                  auto& listed = static_cast<EventList*> (list->ctx)->events;
                                  // An index past the end answers null rather than reading outside
                                  // the vector.
                                  return index < listed.size() ? &listed[index].header : nullptr;
                              } };
};

// Turns host-side changes into parameter-value events, resolving each parameter index to its id
// through the plug-in's own parameter info, so a bad index also fails the test there.
EventList eventsFor (const ClapTestHost& host, const std::vector<ClapTestHost::Change>& changes)
{
    EventList list;

    for (const auto& change : changes)
    {
        KvClapEventParamValue event {};
        // Header fields are size, time in frames from the block start, event space, type and
        // flags; the flags are left at zero.
        event.header = { sizeof (event), change.time, KV_CLAP_CORE_EVENT_SPACE_ID, kvClapEventParamValue, 0 };
        event.paramId = host.parameterInfo (change.parameterIndex).id;
        event.noteId = -1;
        // Using -1 for note, port, channel and key ties the change to no single note.
        event.portIndex = event.channel = event.key = -1;
        event.value = change.value;
        list.events.push_back (event);
    }

    return list;
}

// The returned table keeps the address of sent, so sent must outlive it; every event is accepted
// and copied using the size its own header gives.
KvClapOutputEvents recorder (std::vector<std::vector<char>>& sent)
{
    return { &sent,
             [] (const KvClapOutputEvents* list, const KvClapEventHeader* event)
             {
                 const auto* bytes = reinterpret_cast<const char*> (event);
                 static_cast<std::vector<std::vector<char>>*> (list->ctx)->emplace_back (bytes, bytes + event->size);
                 return true;
             } };
}

// During process() the test thread counts as the audio thread and not as the main thread, so the
// plug-in sees the same split a host with two threads would give it.
const KvClapHostThreadCheck threadCheck {
    [] (const KvClapHost* h)
    { return std::this_thread::get_id() == of (h).mainThreadId() && std::this_thread::get_id() != of (h).audioThread; },
    [] (const KvClapHost* h) { return std::this_thread::get_id() == of (h).audioThread; },
};
} // namespace

const char* const ClapTestHost::kalvorenModule = KALVOREN_CLAP_MODULE;

// The static map also records a failed load as null, so a module that cannot be loaded is not
// tried again, but every call still fails the calling test. The mutex covers tests that ask from
// several threads.
const KvClapPluginEntry* ClapTestHost::entry (const char* modulePath)
{
    // Each module is loaded and initialised once and stays loaded, as hosts keep modules they list.
    static std::mutex mutex;
    static std::map<std::string, const KvClapPluginEntry*> modules;
    const std::lock_guard<std::mutex> lock (mutex);

    if (modules.count (modulePath) == 0)
    {
#if defined(_WIN32)
        auto* library = LoadLibraryA (modulePath);
        auto* symbol = library != nullptr ? (void*) GetProcAddress (library, KV_CLAP_ENTRY_SYMBOL) : nullptr;
#else
        // RTLD_NOW resolves every symbol at once, so a missing symbol fails here instead of later
        // in a call; nothing is ever unloaded.
        auto* library = dlopen (modulePath, RTLD_NOW | RTLD_LOCAL);
        auto* symbol = library != nullptr ? dlsym (library, KV_CLAP_ENTRY_SYMBOL) : nullptr;
#endif
        auto* found = static_cast<const KvClapPluginEntry*> (symbol);
        // The module is kept only if its entry accepts init with the module's own path.
        modules[modulePath] = found != nullptr && found->init (modulePath) ? found : nullptr;
    }

    const auto* loaded = modules[modulePath];

    if (loaded == nullptr)
        ADD_FAILURE() << "cannot load " << modulePath;

    return loaded;
}

const KvClapPluginFactory* ClapTestHost::factory (const char* modulePath)
{
    auto* module = entry (modulePath);
    // Null whenever the module is missing, so callers must check before use.
    return module != nullptr ? static_cast<const KvClapPluginFactory*> (module->getFactory (KV_CLAP_PLUGIN_FACTORY_ID)) : nullptr;
}

ClapTestHost::ClapTestHost (const char* modulePath)
    : mainThread (std::this_thread::get_id())
{
    // The constructing thread becomes the main thread that threadCheck compares against.
    host.clapVersion = KV_CLAP_VERSION_INIT;
    host.hostData = this;
    host.name = "Kalvoren test host";
    host.vendor = "VARNE-AUDIO";
    host.url = "";
    host.version = "1";
    // A plain lambda without captures, as a C function pointer needs; the host it serves is
    // reached through hostData.
    host.getExtension = [] (const KvClapHost*, const char* extensionId) -> const void*
    {
        // A rescan records its flags, a clear request is ignored, and a flush request is only
        // counted, so tests can tell which of them the plug-in asked for.
        static const KvClapHostParams params {
            [] (const KvClapHost* h, uint32_t flags) { of (h).rescans.push_back (flags); },
            [] (const KvClapHost*, KvClapId, uint32_t) {},
            [] (const KvClapHost* h) { ++of (h).flushRequests; },
        };
        static const KvClapHostState state { [] (const KvClapHost*) {} };
        // Every resize is recorded and granted; the other window calls are accepted and do
        // nothing.
        static const KvClapHostGui gui {
            [] (const KvClapHost*) {},
            [] (const KvClapHost* h, uint32_t width, uint32_t height)
            {
                of (h).resizeRequests.emplace_back (width, height);
                return true;
            },
            [] (const KvClapHost*) { return true; },
            [] (const KvClapHost*) { return true; },
            [] (const KvClapHost*, bool) {},
        };
        static const KvClapHostPosixFdSupport fds {
            [] (const KvClapHost* h, int fd, uint32_t flags) { return of (h).registeredFds.emplace (fd, flags).second; },
            [] (const KvClapHost* h, int fd, uint32_t flags)
            {
                auto& registered = of (h).registeredFds;
                // Flags change only for a descriptor already registered; an unknown one answers
                // false and is not added.
                return registered.count (fd) != 0 && (registered[fd] = flags, true);
            },
            [] (const KvClapHost* h, int fd) { return of (h).registeredFds.erase (fd) == 1; },
        };
        static const KvClapHostTimerSupport timerSupport {
            [] (const KvClapHost* h, uint32_t period, KvClapId* timer)
            {
                auto& self = of (h);
                *timer = self.nextTimer++;
                self.timers[*timer] = period;
                return true;
            },
            [] (const KvClapHost* h, KvClapId timer) { return of (h).timers.erase (timer) == 1; },
        };

        const std::pair<const char*, const void*> offered[] = {
            { KV_CLAP_EXT_THREAD_CHECK, &threadCheck },
            { KV_CLAP_EXT_PARAMS, &params },
            { KV_CLAP_EXT_STATE, &state },
            { KV_CLAP_EXT_GUI, &gui },
            { KV_CLAP_EXT_POSIX_FD_SUPPORT, &fds },
            { KV_CLAP_EXT_TIMER_SUPPORT, &timerSupport },
        };

        // Unknown extension ids fall through to null, as CLAP expects of an unsupported extension.
        for (const auto& [name, table] : offered)
            if (std::strcmp (name, extensionId) == 0)
                return table;

        return nullptr;
    };
    host.requestRestart = [] (const KvClapHost*) {};
    host.requestProcess = [] (const KvClapHost*) {};
    host.requestCallback = [] (const KvClapHost* h) { ++of (h).callbackRequests; };

    const auto* plugins = factory (modulePath);
    // Only the factory's first descriptor is created.
    const auto* first = plugins != nullptr ? plugins->getPluginDescriptor (plugins, 0) : nullptr;

    if (first != nullptr)
    {
        plugin = plugins->createPlugin (plugins, &host, first->id);

        // A plug-in that refuses init is destroyed at once and plugin stays null, which is what
        // isRunning() reports.
        if (plugin != nullptr && ! plugin->init (plugin))
        {
            plugin->destroy (plugin);
            plugin = nullptr;
        }
    }
}

ClapTestHost::~ClapTestHost()
{
    if (plugin == nullptr)
        return;

    // A plug-in still active is stopped and deactivated before destroy.
    if (active)
        deactivate();

    plugin->destroy (plugin);
}

KvClapParamInfo ClapTestHost::parameterInfo (uint32_t index) const
{
    KvClapParamInfo info {};
    EXPECT_TRUE (params().getInfo (plugin, index, &info)) << index;
    return info;
}

double ClapTestHost::value (uint32_t index) const
{
    // Starts at -1 so a failed getValue leaves a value outside 0 to 1 for the value check to
    // catch.
    double result = -1.0;
    EXPECT_TRUE (params().getValue (plugin, parameterInfo (index).id, &result)) << index;
    return result;
}

bool ClapTestHost::activate (double sampleRate, uint32_t maxFrames)
{
    // A minimum of one frame per block is declared, alongside the given maximum.
    active = plugin->activate (plugin, sampleRate, 1, maxFrames);
    // Processing starts only once activation succeeded, so deactivate() undoes exactly the steps
    // that took place.
    processing = active && plugin->startProcessing (plugin);
    return processing;
}

void ClapTestHost::deactivate()
{
    // Processing is stopped before deactivation, the reverse of activate().
    if (processing)
        plugin->stopProcessing (plugin);

    if (active)
        plugin->deactivate (plugin);

    active = processing = false;
}

template <typename Sample>
KvClapProcessStatus ClapTestHost::process (juce::AudioBuffer<Sample>& audio,
                                           int mainChannels,
                                           int sideChainChannels,
                                           int startFrame,
                                           int numFrames,
                                           const std::vector<Change>& changes)
{
    std::vector<Sample*> main, side;

    // Channel pointers are offset by startFrame, so the plug-in sees numFrames frames starting
    // there.
    for (int channel = 0; channel < mainChannels; ++channel)
        main.push_back (audio.getWritePointer (channel, startFrame));

    // Side-chain channels are those right after the main ones; with none the vector stays empty.
    for (int channel = mainChannels; channel < mainChannels + sideChainChannels; ++channel)
        side.push_back (audio.getWritePointer (channel, startFrame));

    KvClapAudioBuffer inputs[2] {}, output {};
    auto describe = [] (KvClapAudioBuffer& port, std::vector<Sample*>& channels)
    {
        if constexpr (std::is_same_v<Sample, double>)
            port.data64 = channels.data();
        else
            port.data32 = channels.data();

        port.channelCount = (uint32_t) channels.size();
    };

    describe (inputs[0], main);
    // The side-chain port is described even when empty, but audioInputsCount below then leaves it
    // out.
    describe (inputs[1], side);

    // In place, as hosts commonly process the paired main ports, or into buffers of its own.
    juce::AudioBuffer<Sample> separate (mainChannels, inPlace ? 0 : numFrames);
    std::vector<Sample*> rendered =
        inPlace ? main : std::vector<Sample*> (separate.getArrayOfWritePointers(), separate.getArrayOfWritePointers() + mainChannels);
    describe (output, rendered);

    auto events = eventsFor (*this, changes);
    sentEvents.clear();
    const auto out = recorder (sentEvents);

    KvClapProcess block {};
    block.framesCount = (uint32_t) numFrames;
    block.audioInputs = inputs;
    block.audioInputsCount = sideChainChannels > 0 ? 2u : 1u;
    block.audioOutputs = &output;
    block.audioOutputsCount = 1;
    block.inEvents = &events.table;
    block.outEvents = &out;

    // Marks this thread as the audio thread only for the call, so threadCheck answers for audio
    // here and for main everywhere else.
    audioThread = std::this_thread::get_id();
    const auto status = plugin->process (plugin, &block);
    audioThread = {};

    // Separate output is copied back over the main channels, so callers read the result from audio
    // either way.
    if (! inPlace)
        for (int channel = 0; channel < mainChannels; ++channel)
            audio.copyFrom (channel, startFrame, separate, channel, 0, numFrames);

    return status;
}

// The template is defined in this file, so only float and double buffers can be processed.
template KvClapProcessStatus ClapTestHost::process (juce::AudioBuffer<float>&, int, int, int, int, const std::vector<Change>&);
template KvClapProcessStatus ClapTestHost::process (juce::AudioBuffer<double>&, int, int, int, int, const std::vector<Change>&);

// Sends the same events as process() would, outside any block, and records what the plug-in sends
// back.
void ClapTestHost::flush (const std::vector<Change>& changes)
{
    auto events = eventsFor (*this, changes);
    sentEvents.clear();
    const auto out = recorder (sentEvents);
    params().flush (plugin, &events.table, &out);
}

// A failed save gives an empty block. With 7 bytes accepted per call, a 20-byte state arrives as
// writes of 7, 7 and 6 bytes.
juce::MemoryBlock ClapTestHost::saveState() const
{
    juce::MemoryOutputStream saved;
    // Takes at most 7 bytes a call, so the plug-in must cope with short writes.
    const KvClapOutputStream stream { &saved,
                                      [] (const KvClapOutputStream* s, const void* data, uint64_t size)
                                      {
                                          const auto taken = std::min<uint64_t> (size, 7);
                                          static_cast<juce::MemoryOutputStream*> (s->ctx)->write (data, (size_t) taken);
                                          return (int64_t) taken;
                                      } };

    if (! extension<KvClapPluginState> (KV_CLAP_EXT_STATE)->save (plugin, &stream))
        return {};

    return saved.getMemoryBlock();
}

bool ClapTestHost::loadState (const juce::MemoryBlock& state, int bytesPerRead) const
{
    struct Reader
    {
        // Reads the caller's block in place rather than a copy, so state must outlive the call.
        juce::MemoryInputStream in;
        int bytesPerRead;
    } reader { { state, false }, bytesPerRead };

    const KvClapInputStream stream { &reader,
                                     [] (const KvClapInputStream* s, void* buffer, uint64_t size)
                                     {
                                         auto& r = *static_cast<Reader*> (s->ctx);
                                         // Never hands out more than bytesPerRead at once: a
                                         // 4096-byte request with 5 per read gets 5. At the end
                                         // the stream returns 0, which tells the plug-in no more
                                         // data is coming.
                                         return (int64_t) r.in.read (buffer, (int) std::min<uint64_t> (size, (uint64_t) r.bytesPerRead));
                                     } };

    return extension<KvClapPluginState> (KV_CLAP_EXT_STATE)->load (plugin, &stream);
}

void ClapTestHost::runMainLoop (int milliseconds)
{
    // The loop body always runs once, even for zero milliseconds.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    do
    {
        // Any number of callback requests since the last pass lead to a single onMainThread call.
        if (callbackRequests.exchange (0) > 0)
            plugin->onMainThread (plugin);

#if ! defined(_WIN32)
        std::vector<pollfd> ready;

        // Every registered descriptor is polled for reading alone, whatever flags it was
        // registered with.
        for (const auto& [fd, flags] : registeredFds)
            ready.push_back ({ fd, POLLIN, 0 });

        // Waits at most 5 ms, which also paces the loop when nothing is registered.
        poll (ready.data(), (nfds_t) ready.size(), 5);
        const auto* fdSupport = extension<KvClapPluginPosixFdSupport> (KV_CLAP_EXT_POSIX_FD_SUPPORT);

        for (const auto& fd : ready)
            if (fd.revents != 0 && fdSupport != nullptr)
                fdSupport->onFd (plugin, fd.fd, kvClapPosixFdRead);

        if (const auto* timerSupport = extension<KvClapPluginTimerSupport> (KV_CLAP_EXT_TIMER_SUPPORT))
            for (const auto& [id, period] : std::map<KvClapId, uint32_t> (timers))
                timerSupport->onTimer (plugin, id);
#else
        // The window's messages, which the editor draws from on Windows.
        MSG message;

        // Drains every queued message on this thread before pausing.
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }

        juce::Thread::sleep (5);
#endif
    } while (juce::Time::getMillisecondCounter() < end);
}

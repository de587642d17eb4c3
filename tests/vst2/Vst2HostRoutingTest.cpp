#include <gtest/gtest.h>

#include "Vst2TestHost.h"

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using Entry = Vst2::AEffect* (*) (Vst2::audioMasterCallback);

/**
    Two hosts in one process, each with its own callback function, as when a host runs a
    plug-in host inside it or two hosts share a bridge. Every callback is checked against the
    host that created the instance it names; one that names no instance (the version query
    while the AEffect does not exist yet) must come from a creation or close on this thread,
    by this host.
*/
class TwoHosts
{
public:
    static constexpr int count = 2;

    /** The pair the callbacks report to while a test runs. */
    static inline TwoHosts* current = nullptr;

    static Vst2::audioMasterCallback callback (int host) { return host == 0 ? &answer<0> : &answer<1>; }

    Vst2::AEffect* create (Entry entry, int host)
    {
        inHandOnThisThread = host;
        auto* effect = entry (callback (host));
        inHandOnThisThread = -1;

        if (effect != nullptr)
        {
            const std::scoped_lock lock (mutex);
            owners[effect] = host;
        }

        return effect;
    }

    void close (Vst2::AEffect* effect, int host)
    {
        {
            const std::scoped_lock lock (mutex);
            owners.erase (effect);
        }

        inHandOnThisThread = host;
        effect->dispatcher (effect, Vst2::effClose, 0, 0, nullptr, 0.0f);
        inHandOnThisThread = -1;
    }

    /** Switches the instance on, runs one block and switches it off: the plug-in asks its
        host whether it runs offline, and (JUCE's wrapper before every block) for the transport. */
    static void processOneBlock (Vst2::AEffect* effect)
    {
        effect->dispatcher (effect, Vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
        effect->dispatcher (effect, Vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
        std::array<float, 64> silence {}, left {}, right {};
        float* inputs[4] = { silence.data(), silence.data(), silence.data(), silence.data() };
        float* outputs[2] = { left.data(), right.data() };
        effect->processReplacing (effect, inputs, outputs, (Vst2::VstInt32) silence.size());
        effect->dispatcher (effect, Vst2::effMainsChanged, 0, 0, nullptr, 0.0f);
    }

    std::atomic<int> misrouted { 0 };
    std::atomic<int> processLevelQueries[count] {};
    std::atomic<int> timeQueries { 0 };

private:
    template <int host>
    static Vst2::VstIntPtr VSTCALLBACK answer (Vst2::AEffect* effect, Vst2::VstInt32 opcode, Vst2::VstInt32, Vst2::VstIntPtr, void*, float)
    {
        return current != nullptr ? current->receive (host, effect, opcode) : 0;
    }

    Vst2::VstIntPtr receive (int host, Vst2::AEffect* effect, Vst2::VstInt32 opcode)
    {
        int owner = -1;
        {
            const std::scoped_lock lock (mutex);

            if (const auto found = owners.find (effect); found != owners.end())
                owner = found->second;
        }

        if ((owner >= 0 ? owner : inHandOnThisThread) != host)
            ++misrouted;

        switch (opcode)
        {
            case Vst2::audioMasterVersion:
                return 2400;
            case Vst2::audioMasterGetTime:
                ++timeQueries;
                return 0;
            case Vst2::audioMasterGetCurrentProcessLevel:
                ++processLevelQueries[host];
                return 2;
            default:
                return 0;
        }
    }

    static inline thread_local int inHandOnThisThread = -1;

    std::mutex mutex;
    std::map<Vst2::AEffect*, int> owners;
};

class Vst2HostRouting : public testing::Test
{
protected:
    Vst2HostRouting() { TwoHosts::current = &hosts; }
    ~Vst2HostRouting() override { TwoHosts::current = nullptr; }

    TwoHosts hosts;
};
} // namespace

// Far more instances than a fixed table of slots would hold, created by both hosts in turn
// and all open at once.
TEST_F (Vst2HostRouting, EveryInstanceOfTwoHostsCallsOnlyTheHostThatCreatedIt)
{
    constexpr int instances = 300;
    std::vector<Vst2::AEffect*> effects;

    for (int i = 0; i < instances; ++i)
    {
        auto* effect = hosts.create (Vst2TestHost::entryPoint(), i % 2);
        ASSERT_NE (effect, nullptr);
        effects.push_back (effect);
    }

    for (auto* effect : effects)
        TwoHosts::processOneBlock (effect);

    for (int i = 0; i < instances; ++i)
        hosts.close (effects[(size_t) i], i % 2);

    EXPECT_EQ (hosts.misrouted, 0);
    EXPECT_GE (hosts.processLevelQueries[0], instances / 2);
    EXPECT_GE (hosts.processLevelQueries[1], instances / 2);
}

// Threads of both hosts create, use and close instances at the same time, so addresses of
// closed instances come back for new ones of the other host.
TEST_F (Vst2HostRouting, ConcurrentCreationAndClosingNeverReachesTheOtherHost)
{
    constexpr int threads = 4, rounds = 100;
    std::vector<std::thread> workers;
    std::atomic<int> refused { 0 };

    // No instance stays open throughout, so the last one closes again and again while other
    // threads create: JUCE's wrapper stops its shared message thread at each such close, and
    // a creation or close on another thread at that moment must not wait for it for ever.

    for (int t = 0; t < threads; ++t)
        workers.emplace_back (
            [this, t, &refused]
            {
                const int host = t % TwoHosts::count;

                for (int round = 0; round < rounds; ++round)
                {
                    auto* effect = hosts.create (Vst2TestHost::entryPoint(), host);

                    if (effect == nullptr)
                    {
                        ++refused;
                        continue;
                    }

                    TwoHosts::processOneBlock (effect);
                    hosts.close (effect, host);
                }
            });

    for (auto& worker : workers)
        worker.join();

    EXPECT_EQ (refused, 0);
    EXPECT_EQ (hosts.misrouted, 0);
    EXPECT_GE (hosts.processLevelQueries[0] + hosts.processLevelQueries[1], threads * rounds);
}

#ifndef _WIN32
// Hosts from before VST 2.4 create instances through `main`: they get the same routing, and
// the same spared transport request, as through VSTPluginMain.
TEST_F (Vst2HostRouting, TheLegacyMainEntryRoutesLikeVstPluginMain)
{
    const auto legacyMain = reinterpret_cast<Entry> (Vst2TestHost::moduleFunction ("main"));
    ASSERT_NE (legacyMain, nullptr);

    auto* first = hosts.create (Vst2TestHost::entryPoint(), 0);
    auto* second = hosts.create (legacyMain, 1);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    for (auto* effect : { first, second })
    {
        TwoHosts::processOneBlock (effect);
        effect->dispatcher (effect, Vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
        effect->dispatcher (effect, Vst2::effMainsChanged, 0, 1, nullptr, 0.0f);

        std::vector<float> silence (64);
        float* inputs[4] = { silence.data(), silence.data(), silence.data(), silence.data() };
        std::vector<float> left (64), right (64);
        float* outputs[2] = { left.data(), right.data() };
        effect->processReplacing (effect, inputs, outputs, 64);
        effect->dispatcher (effect, Vst2::effMainsChanged, 0, 0, nullptr, 0.0f);
    }

    hosts.close (first, 0);
    hosts.close (second, 1);

    EXPECT_EQ (hosts.misrouted, 0);
    EXPECT_GE (hosts.processLevelQueries[0], 1);
    EXPECT_GE (hosts.processLevelQueries[1], 1);
    EXPECT_EQ (hosts.timeQueries, 0);
}
#endif

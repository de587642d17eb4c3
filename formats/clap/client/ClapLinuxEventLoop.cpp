/*
 * attach builds a loop only on non-Windows builds, and only when the host offers descriptor
 * support or timer support; a table missing either of its functions counts as absent. The loop
 * registers the pump's descriptors for read and error and keeps only those the host accepted. It
 * registers them all again whenever the pump reports a change. Descriptor wake-ups go to the pump,
 * the loop's own timer dispatches pending work, and destruction undoes both registrations.
 */
#include "ClapLinuxEventLoop.h"

#include "ClapHostExtension.h"

#if ! defined(_WIN32)

    #include "EditorEventPump.h"

namespace
{
class HostDrivenLoop final : public ClapLinuxEventLoop
{
public:
    HostDrivenLoop (const KvClapHost* h, const KvClapHostPosixFdSupport* fds, const KvClapHostTimerSupport* timers)
        : host (h)
        , fdSupport (fds)
        , timerSupport (timers)
    {
        registerFds();

        // Often enough for the editor's meters; the descriptors wake JUCE for everything else.
        if (timerSupport != nullptr && ! timerSupport->registerTimer (host, 15, &timer))
            timer = KV_CLAP_INVALID_ID;
    }

    ~HostDrivenLoop() override
    {
        unregisterFds();

        // timer stays invalid when there is no timer support or the host refused the timer, so
        // unregisterTimer is reached only through a table that exists.
        if (timer != KV_CLAP_INVALID_ID)
            timerSupport->unregisterTimer (host, timer);
    }

    void onFd (int fd) override { pump.onDescriptorReady (fd); }

    void onTimer (KvClapId id) override
    {
        // Timers with any other ID are ignored.
        if (id == timer)
            pump.dispatchPending();
    }

private:
    void registerFds()
    {
        if (fdSupport == nullptr)
            return;

        // Only descriptors the host accepted are recorded, so unregisterFds returns just those.
        for (const auto fd : pump.descriptors())
            if (fdSupport->registerFd (host, fd, kvClapPosixFdRead | kvClapPosixFdError))
                registered.push_back (fd);
    }

    // Does nothing when registered is empty, which covers a loop without descriptor support.
    void unregisterFds()
    {
        for (const auto fd : registered)
            fdSupport->unregisterFd (host, fd);

        registered.clear();
    }

    // Dropping the whole set and registering again avoids working out which descriptors came and
    // which went.
    void descriptorsChanged()
    {
        unregisterFds();
        registerFds();
    }

    const KvClapHost* host;
    const KvClapHostPosixFdSupport* fdSupport;
    const KvClapHostTimerSupport* timerSupport;
    KvClapId timer = KV_CLAP_INVALID_ID;
    std::vector<int> registered;
    EditorEventPump pump { [this] { descriptorsChanged(); } };
};
} // namespace

std::unique_ptr<ClapLinuxEventLoop> ClapLinuxEventLoop::attach (const KvClapHost* host)
{
    const auto* fds = clapHostExtension<KvClapHostPosixFdSupport> (host, KV_CLAP_EXT_POSIX_FD_SUPPORT);
    const auto* timers = clapHostExtension<KvClapHostTimerSupport> (host, KV_CLAP_EXT_TIMER_SUPPORT);

    if (fds != nullptr && (fds->registerFd == nullptr || fds->unregisterFd == nullptr))
        fds = nullptr;

    if (timers != nullptr && (timers->registerTimer == nullptr || timers->unregisterTimer == nullptr))
        timers = nullptr;

    // Returns null when neither table is usable, and the bridge then runs with no host-driven
    // loop.
    if (fds == nullptr && timers == nullptr)
        return nullptr;

    return std::make_unique<HostDrivenLoop> (host, fds, timers);
}

#else

// Always null on Windows.
std::unique_ptr<ClapLinuxEventLoop> ClapLinuxEventLoop::attach (const KvClapHost*) { return nullptr; }

#endif

#include "ClapLinuxEventLoop.h"

#include "ClapHostExtension.h"

#if ! defined(_WIN32)

    #include <juce_events/juce_events.h>
    #include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace juce
{
// JUCE's own plug-in wrappers drive the loop through this; its declaration is internal.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
class HostDrivenLoop final : public ClapLinuxEventLoop, private juce::LinuxEventLoopInternal::Listener
{
public:
    HostDrivenLoop (const KvClapHost* h, const KvClapHostPosixFdSupport* fds, const KvClapHostTimerSupport* timers)
        : host (h)
        , fdSupport (fds)
        , timerSupport (timers)
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        registerFds();

        // Often enough for the editor's meters; the descriptors wake JUCE for everything else.
        if (timerSupport != nullptr && ! timerSupport->registerTimer (host, 15, &timer))
            timer = KV_CLAP_INVALID_ID;
    }

    ~HostDrivenLoop() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        unregisterFds();

        if (timer != KV_CLAP_INVALID_ID)
            timerSupport->unregisterTimer (host, timer);
    }

    void onFd (int fd) override { juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd); }

    void onTimer (KvClapId id) override
    {
        if (id != timer)
            return;

        // Everything pending now, and no more: the host's loop must not stall here.
        for (int i = 0; i < 64 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
    }

private:
    void registerFds()
    {
        if (fdSupport == nullptr)
            return;

        for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (fdSupport->registerFd (host, fd, kvClapPosixFdRead | kvClapPosixFdError))
                registered.push_back (fd);
    }

    void unregisterFds()
    {
        for (const auto fd : registered)
            fdSupport->unregisterFd (host, fd);

        registered.clear();
    }

    void fdCallbacksChanged() override
    {
        unregisterFds();
        registerFds();
    }

    const KvClapHost* host;
    const KvClapHostPosixFdSupport* fdSupport;
    const KvClapHostTimerSupport* timerSupport;
    KvClapId timer = KV_CLAP_INVALID_ID;
    std::vector<int> registered;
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

    if (fds == nullptr && timers == nullptr)
        return nullptr;

    return std::make_unique<HostDrivenLoop> (host, fds, timers);
}

#else

std::unique_ptr<ClapLinuxEventLoop> ClapLinuxEventLoop::attach (const KvClapHost*) { return nullptr; }

#endif

/*
 * Bridges JUCE's Linux event loop to a loop the host runs. descriptors() and onDescriptorReady()
 * forward to JUCE's table of registered descriptors. The nested listener lives exactly as long as
 * the pump and relays JUCE's notice that this set changed. dispatchPending() drains the system
 * queue without blocking.
 */
#include "EditorEventPump.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace juce
{
// JUCE's own plug-in wrappers drive the loop through this; its declaration is internal.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

class EditorEventPump::Listener final : public juce::LinuxEventLoopInternal::Listener
{
public:
    explicit Listener (std::function<void()> callback)
        : onChange (std::move (callback))
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    }

    ~Listener() override { juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this); }

    void fdCallbacksChanged() override
    {
        if (onChange)
            onChange();
    }

private:
    const std::function<void()> onChange;
};

EditorEventPump::EditorEventPump (std::function<void()> onDescriptorsChanged)
    : listener (std::make_unique<Listener> (std::move (onDescriptorsChanged)))
{
}

EditorEventPump::~EditorEventPump() = default;

std::vector<int> EditorEventPump::descriptors() const { return juce::LinuxEventLoopInternal::getRegisteredFds(); }

void EditorEventPump::onDescriptorReady (int fd) { juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd); }

void EditorEventPump::dispatchPending()
{
    // Capped at 64 messages, so messages posted while dispatching cannot hold the host's loop
    // here; the rest wait for the next call.
    for (int i = 0; i < 64 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

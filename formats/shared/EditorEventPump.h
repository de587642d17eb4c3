#pragma once

#include <functional>
#include <memory>
#include <vector>

/**
    JUCE's message loop run from a Linux host's own main loop while an editor is open. A host
    that watches descriptors is handed the ones JUCE reads (the X connection, its message
    queue) and calls back when one is ready; at intervals everything pending is dispatched, which
    polls the descriptors too, so a host that only calls at intervals is served as well. Only
    what is pending then is dispatched, so the host's loop never stalls here.
*/
class EditorEventPump final
{
public:
    /** onDescriptorsChanged, if set, hears when JUCE starts or stops reading a descriptor. */
    explicit EditorEventPump (std::function<void()> onDescriptorsChanged = {});
    ~EditorEventPump();

    /** The descriptors JUCE reads now. */
    std::vector<int> descriptors() const;

    /** One descriptor is ready to read. */
    void onDescriptorReady (int fd);

    /** Whatever is ready now on JUCE's descriptors and queue, without waiting. */
    void dispatchPending();

private:
    class Listener;
    std::unique_ptr<Listener> listener;
};

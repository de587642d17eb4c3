#pragma once

#include "KalvorenClapInterface.h"

#include <memory>
#include <vector>

/**
    JUCE's message loop run from a Linux host's main loop while a window is open: the file
    descriptors JUCE watches (the X connection, its message queue) are handed to the host's
    descriptor support, and a timer catches anything else that is pending. A Windows editor
    draws from the host's own message loop and needs none of this.
*/
class ClapLinuxEventLoop
{
public:
    /** Attached to this host's loop; null where the platform or the host offers none. */
    static std::unique_ptr<ClapLinuxEventLoop> attach (const KvClapHost*);

    virtual ~ClapLinuxEventLoop() = default;

    virtual void onFd (int fd) = 0;
    virtual void onTimer (KvClapId) = 0;
};

#pragma once

#include <mutex>

/** Held while a plug-in instance or its window is made or destroyed: JUCE's start-up and
    shut-down count their users without a lock, and hosts may create and destroy instances
    on several threads at once. One lock for everything in the module. */
inline std::mutex& juceLifecycleLock()
{
    static std::mutex mutex;
    return mutex;
}

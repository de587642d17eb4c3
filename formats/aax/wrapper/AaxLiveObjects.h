#pragma once

#include <atomic>
#include <cstdint>

/** Counts the plug-in objects a host holds, so the library knows when it may be unloaded. */
namespace AaxLiveObjects
{
inline std::atomic<int32_t>& count() noexcept
{
    static std::atomic<int32_t> live { 0 };
    return live;
}

inline void added() noexcept { ++count(); }
inline void removed() noexcept { --count(); }
} // namespace AaxLiveObjects

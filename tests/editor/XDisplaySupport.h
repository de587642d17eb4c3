#pragma once

#include <cstdint>
#include <vector>

/** Direct X server access for the tests, kept apart from the framework's headers. */
namespace XDisplaySupport
{
/** Keeps X protocol errors from ending the process. Without a window manager (xvfb-run)
    the framework's requests for window-manager properties fail, and hosts ignore that. */
void installForgivingErrorHandler();

/** Sends a harmless client message to a window. Xlib may have read a window's input events
    into its queue during an unrelated round trip, where nothing wakes the event loop for
    them; a new event on the connection does. */
void wakeWindow (unsigned long window);

/** Whether the X server shows a window now: mapped, with all its ancestors mapped. Input
    aimed at a window that is not viewable yet goes to whatever lies beneath it. */
bool isViewable (unsigned long window);

/** Where the X server has placed a window's top-left corner on the screen; false if the
    window or the display is gone. */
bool screenPosition (unsigned long window, int& x, int& y);

/** The screen's pixels in an area as opaque ARGB, row by row; empty if no display is open. */
std::vector<std::uint32_t> grabScreen (int x, int y, int width, int height);
} // namespace XDisplaySupport

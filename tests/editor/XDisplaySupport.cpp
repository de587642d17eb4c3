/*
 * Gives tests direct access to the X server. Each function opens its own connection to the default
 * display, makes one request and closes the connection again. When no display can be opened, each
 * function returns a neutral result: nothing, false or an empty vector. The error handler is
 * process-wide and stays installed.
 */
#include "XDisplaySupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace XDisplaySupport
{
namespace
{
// Returning 0 lets Xlib carry on after a protocol error, where its default handler would end the
// process.
int ignoreError (Display*, XErrorEvent*) { return 0; }
} // namespace

void installForgivingErrorHandler() { XSetErrorHandler (ignoreError); }

void wakeWindow (unsigned long window)
{
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // Passing False creates the atom if it does not exist yet.
    event.xclient.message_type = XInternAtom (display, "KALVOREN_TEST_WAKE", False);
    event.xclient.format = 32;
    XSendEvent (display, window, False, NoEventMask, &event);
    XCloseDisplay (display);
}

bool isViewable (unsigned long window)
{
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    XWindowAttributes attributes {};
    const bool viewable = XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    XCloseDisplay (display);
    return viewable;
}

bool screenPosition (unsigned long window, int& x, int& y)
{
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    Window child = 0;
    // Translating the window's origin (0, 0) into root-window coordinates gives its top-left
    // corner on the screen.
    const bool found = XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child) != 0;
    XCloseDisplay (display);
    return found;
}

std::vector<std::uint32_t> grabScreen (int x, int y, int width, int height)
{
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage (display, DefaultRootWindow (display), x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);

    if (image != nullptr)
    {
        pixels.reserve ((size_t) (width * height));

        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                pixels.push_back (0xff000000u | (std::uint32_t) (XGetPixel (image, column, row) & 0xffffff));

        XDestroyImage (image);
    }

    XCloseDisplay (display);
    return pixels;
}
} // namespace XDisplaySupport

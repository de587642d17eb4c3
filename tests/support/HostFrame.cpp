#include "HostFrame.h"

#include <X11/Xlib.h>
#include <cstdlib>

namespace
{
// Without a window manager (xvfb) some X requests fail; hosts carry on regardless.
int carryOnAfterXErrors (Display*, XErrorEvent*) { return 0; }
} // namespace

HostFrame::HostFrame()
{
    if (std::getenv ("DISPLAY") == nullptr || (display = XOpenDisplay (nullptr)) == nullptr)
        return;

    XSetErrorHandler (carryOnAfterXErrors);
    frame = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 400, 600, 0, 0, 0);
    XMapWindow (display, frame);
    XSync (display, False);
}

HostFrame::~HostFrame()
{
    if (display != nullptr)
    {
        XDestroyWindow (display, frame);
        XCloseDisplay (display);
    }
}

void* HostFrame::nativeHandle() const { return reinterpret_cast<void*> (frame); }

unsigned int HostFrame::childWindows() const
{
    XSync (display, False);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, frame, &root, &parent, &children, &count) == 0)
        return 0;

    if (children != nullptr)
        XFree (children);

    return count;
}

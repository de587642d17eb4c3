#include <gtest/gtest.h>

#include "Vst2TestHost.h"

#include <X11/Xlib.h>
#include <cstdlib>

namespace
{
// Without a window manager (xvfb) some requests fail; hosts keep going, so do we.
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

/** A top-level X window standing in for the host's plug-in frame. */
class HostWindow
{
public:
    HostWindow()
    {
        if (std::getenv ("DISPLAY") == nullptr || (display = XOpenDisplay (nullptr)) == nullptr)
            return;

        XSetErrorHandler (ignoreXErrors);
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 400, 600, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~HostWindow()
    {
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }

    bool available() const { return display != nullptr; }
    void* handle() const { return reinterpret_cast<void*> (window); }

    unsigned int numChildren() const
    {
        XSync (display, False);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return 0;

        if (children != nullptr)
            XFree (children);

        return count;
    }

private:
    Display* display = nullptr;
    ::Window window = 0;
};

void idle (Vst2TestHost& host)
{
    for (int i = 0; i < 10; ++i)
        host.dispatch (Vst2::effEditIdle);
}

void expectFixedSize (Vst2TestHost& host)
{
    Vst2::ERect* rect = nullptr;
    EXPECT_NE (host.dispatch (Vst2::effEditGetRect, 0, 0, &rect), 0);
    ASSERT_NE (rect, nullptr);
    EXPECT_EQ (rect->top, 0);
    EXPECT_EQ (rect->left, 0);
    EXPECT_EQ (rect->bottom, 550);
    EXPECT_EQ (rect->right, 260);
}
} // namespace

TEST (Vst2Editor, OpensInsideTheHostWindowAtItsFixedSizeAndCloses)
{
    HostWindow window;

    if (! window.available())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";

    Vst2TestHost host;
    ASSERT_NE (host.create(), nullptr);
    host.dispatch (Vst2::effOpen);
    expectFixedSize (host);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_EQ (host.dispatch (Vst2::effEditOpen, 0, 0, window.handle()), 1);
        idle (host);
        EXPECT_EQ (window.numChildren(), 1u);
        expectFixedSize (host);

        host.dispatch (Vst2::effEditClose);
        idle (host);
        EXPECT_EQ (window.numChildren(), 0u);
    }

    EXPECT_EQ (host.close(), 1);
}

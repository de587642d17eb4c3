/*
 * Opens a visible window of the kind a host hands a plug-in, and inspects what the plug-in draws
 * into it. Each platform has its own code, chosen at compile time. On Windows, a top-level window
 * holds a borderless child that serves as the frame. On Linux, the frame is a plain X window on
 * the root, and a display connection stays open for the object's lifetime. Window queries read the
 * frame's children through the window system, and capture reads back its pixels as an opaque RGB
 * image. captureOnceDrawn repeats runEvents, the optional idle callback and capture until
 * distinctColours sees a drawn face.
 */
#include "HostFrame.h"

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#if defined(_WIN32)
    #include <windows.h>
#else
    #include <X11/Xlib.h>
    #include <X11/Xutil.h>
#endif

#if defined(_WIN32)

namespace
{
// Registers the window class once, on first use, through a function-local static set up by a
// lambda; later calls only return the stored name. With DefWindowProcW as its procedure, the frame
// handles every message in the default way.
const wchar_t* frameClassName() noexcept
{
    static const auto* name = []
    {
        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW (nullptr);
        windowClass.lpszClassName = L"KalvorenTestHostFrame";
        RegisterClassW (&windowClass);
        return windowClass.lpszClassName;
    }();
    return name;
}
} // namespace

HostFrame::HostFrame (int width, int height, int x, int y)
{
    const auto instance = GetModuleHandleW (nullptr);
    // The outer window is width + 20 by height + 40, for example 420 x 640 for the default 400 x
    // 600, which leaves room around the width x height child.
    topLevel = CreateWindowW (frameClassName(),
                              L"Kalvoren test host",
                              WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              x,
                              y,
                              width + 20,
                              height + 40,
                              nullptr,
                              nullptr,
                              instance,
                              nullptr);

    // Like a DAW, the plug-in gets a borderless child of the host's window, not the window itself.
    if (topLevel != nullptr)
        frame = CreateWindowW (frameClassName(),
                               L"",
                               WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                               0,
                               0,
                               width,
                               height,
                               static_cast<HWND> (topLevel),
                               nullptr,
                               instance,
                               nullptr);
}

// DestroyWindow also destroys child windows, so the frame and anything the plug-in put into it go
// with the top-level window.
HostFrame::~HostFrame()
{
    if (topLevel != nullptr)
        DestroyWindow (static_cast<HWND> (topLevel));
}

bool HostFrame::available() const { return frame != nullptr; }

void* HostFrame::nativeHandle() const { return frame; }

unsigned int HostFrame::childWindows() const
{
    unsigned int count = 0;

    // Walks only the frame's direct children in z order, first GW_CHILD and then GW_HWNDNEXT, so
    // grandchildren are not counted.
    for (auto child = GetWindow (static_cast<HWND> (frame), GW_CHILD); child != nullptr; child = GetWindow (child, GW_HWNDNEXT))
        ++count;

    return count;
}

juce::Rectangle<int> HostFrame::childBounds() const
{
    // GW_CHILD yields the child at the top of the z order, so only that one is measured.
    auto child = GetWindow (static_cast<HWND> (frame), GW_CHILD);
    RECT area {};

    if (child == nullptr || ! GetWindowRect (child, &area))
        return {};

    // GetWindowRect gives screen coordinates. Mapping both corners, with the RECT viewed as two
    // POINTs, makes them relative to the frame: a child at screen (110, 70) in a frame whose
    // client origin is at (100, 50) becomes (10, 20).
    MapWindowPoints (HWND_DESKTOP, static_cast<HWND> (frame), reinterpret_cast<POINT*> (&area), 2);
    return { (int) area.left, (int) area.top, (int) (area.right - area.left), (int) (area.bottom - area.top) };
}

void HostFrame::runEvents (int milliseconds) const
{
    // The deadline is fixed once. The body runs at least once even for 0 ms: it drains every
    // pending message of this thread, then sleeps 10 ms, so a call can overrun the deadline by up
    // to one sleep.
    const auto end = GetTickCount64() + (ULONGLONG) milliseconds;

    do
    {
        MSG message;

        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }

        Sleep (10);
    } while (GetTickCount64() < end);
}

void HostFrame::redraw() const
{
    // RDW_UPDATENOW paints inside this call instead of waiting for a later WM_PAINT, and
    // RDW_ALLCHILDREN extends that to the plug-in's windows.
    RedrawWindow (static_cast<HWND> (frame), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

juce::Image HostFrame::capture (int width, int height) const
{
    auto window = static_cast<HWND> (frame);
    auto windowContext = GetDC (window);
    auto memoryContext = CreateCompatibleDC (windowContext);
    auto bitmap = CreateCompatibleBitmap (windowContext, width, height);
    auto previous = SelectObject (memoryContext, bitmap);
    // Copies what the window shows into a memory bitmap; GetDIBits below then reads that bitmap as
    // 32-bit top-down rows.
    BitBlt (memoryContext, 0, 0, width, height, windowContext, 0, 0, SRCCOPY);
    // The bitmap is deselected first because GetDIBits requires that it not be selected into a
    // device context.
    SelectObject (memoryContext, previous);

    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    juce::Image image (juce::Image::RGB, width, height, true);
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        std::vector<juce::uint32> rows ((size_t) (width * height));
        GetDIBits (memoryContext, bitmap, 0, (UINT) height, rows.data(), &info, DIB_RGB_COLORS);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.setPixelColour (x, y, juce::Colour (rows[(size_t) (y * width + x)]).withAlpha ((juce::uint8) 0xff));
    }

    DeleteObject (bitmap);
    DeleteDC (memoryContext);
    // The device context from GetDC goes back through ReleaseDC, while the one made by
    // CreateCompatibleDC is deleted.
    ReleaseDC (window, windowContext);
    return image;
}

#else

namespace
{
// Without a window manager (xvfb) some X requests fail; hosts carry on regardless.
int carryOnAfterXErrors (Display*, XErrorEvent*) { return 0; }
} // namespace

HostFrame::HostFrame (int width, int height, int x, int y)
{
    // Leaves display null, so available() is false, when DISPLAY is unset or the connection fails.
    // The other methods use display without checking it.
    if (std::getenv ("DISPLAY") == nullptr || (display = XOpenDisplay (nullptr)) == nullptr)
        return;

    // Replaces the X error handler for the whole process, so failed requests after this point are
    // ignored rather than ending the program.
    XSetErrorHandler (carryOnAfterXErrors);
    // A direct child of the root with border width and colours all 0, so it is a top-level window
    // at x, y.
    frame = XCreateSimpleWindow (display, DefaultRootWindow (display), x, y, (unsigned int) width, (unsigned int) height, 0, 0, 0);
    XMapWindow (display, frame);
    // Waits until the server has processed the create and map requests, so the window exists
    // before its id is passed on.
    XSync (display, False);
}

HostFrame::~HostFrame()
{
    if (display != nullptr)
    {
        // Destroying the frame also destroys any subwindows inside it, before the connection
        // closes.
        XDestroyWindow (display, frame);
        XCloseDisplay (display);
    }
}

bool HostFrame::available() const { return display != nullptr; }

// The X window id is an integer carried in the pointer's bits, not an address.
void* HostFrame::nativeHandle() const { return reinterpret_cast<void*> (frame); }

unsigned int HostFrame::childWindows() const
{
    // Syncing first makes the tree include every request already sent on this connection.
    XSync (display, False);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    // Only the count of direct children is wanted, so the returned list is freed unread.
    if (XQueryTree (display, frame, &root, &parent, &children, &count) == 0)
        return 0;

    if (children != nullptr)
        XFree (children);

    return count;
}

juce::Rectangle<int> HostFrame::childBounds() const
{
    XSync (display, False);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    // XQueryTree lists children bottom-most first in stacking order, so children[0] is the lowest.
    // XGetGeometry gives its position relative to the frame, its parent.
    if (XQueryTree (display, frame, &root, &parent, &children, &count) == 0 || children == nullptr)
        return {};

    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    const auto found = count > 0 && XGetGeometry (display, children[0], &root, &x, &y, &width, &height, &border, &depth) != 0;
    XFree (children);
    return found ? juce::Rectangle<int> (x, y, (int) width, (int) height) : juce::Rectangle<int>();
}

std::vector<juce::Rectangle<int>> HostFrame::popupWindows() const
{
    XSync (display, False);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<juce::Rectangle<int>> found;

    // The root's children are the top-level windows of every client on the display. Those both
    // viewable and override-redirect are kept, and their x and y, relative to the root, are screen
    // coordinates.
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return found;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};

        // A window that vanishes between the query and this call makes XGetWindowAttributes fail,
        // and it is then just skipped.
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
            && attributes.override_redirect)
            found.emplace_back (attributes.x, attributes.y, attributes.width, attributes.height);
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

void HostFrame::runEvents (int milliseconds) const
{
    XSync (display, False);
    // Dispatches nothing: the frame handles no events of its own, so this only flushes and waits
    // the full time.
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}

juce::Image HostFrame::capture (int width, int height) const
{
    // Starts cleared to black, so a failed XGetImage yields an all-black image, which
    // distinctColours counts as one colour.
    juce::Image image (juce::Image::RGB, width, height, true);
    XSync (display, False);

    // The frame's contents include its children's: the editor lives in a child window.
    auto* shown = XGetImage (display, frame, 0, 0, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);

    if (shown == nullptr)
        return image;

    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint32) XGetPixel (shown, x, y)).withAlpha ((juce::uint8) 0xff));
    }

    XDestroyImage (shown);
    return image;
}

#endif

// Each round runs events for 50 ms, calls hostIdle if given, and captures. More than 8 distinct
// colours counts as drawn. Rounds run at waited = 0, 50, … while waited <= timeout, so 1000 ms
// gives at most 21 captures. A negative timeout gives none and returns a null image.
juce::Image HostFrame::captureOnceDrawn (int width, int height, int timeoutMilliseconds, const std::function<void()>& hostIdle) const
{
    constexpr int step = 50;
    juce::Image image;

    for (int waited = 0; waited <= timeoutMilliseconds; waited += step)
    {
        runEvents (step);

        if (hostIdle)
            hostIdle();

        image = capture (width, height);

        if (distinctColours (image) > 8)
            break;
    }

    return image;
}

int HostFrame::distinctColours (const juce::Image& image, int limit)
{
    std::set<juce::uint32> colours;

    // Stops once limit colours are found, so the result never exceeds limit, 64 by default. An
    // empty image gives 0, and colours differing only in alpha count as distinct.
    for (int y = 0; y < image.getHeight() && (int) colours.size() < limit; ++y)
        for (int x = 0; x < image.getWidth() && (int) colours.size() < limit; ++x)
            colours.insert (image.getPixelAt (x, y).getARGB());

    return (int) colours.size();
}

void HostFrame::keepScreenshot (const juce::Image& image, const juce::String& fileName)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("KALVOREN_SCREENSHOT_DIR", {});

    // Does nothing unless the variable is set and non-empty. A relative folder is resolved against
    // the current working directory.
    if (folder.isEmpty())
        return;

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (folder).getChildFile (fileName);
    // The PNG goes to a temporary file beside the target and replaces it only once the whole image
    // was written, so a failed write leaves any earlier file untouched.
    juce::TemporaryFile temporary (file);
    juce::PNGImageFormat png;

    if (auto stream = temporary.getFile().createOutputStream())
        if (png.writeImageToStream (image, *stream))
        {
            // The stream is closed first so the data is flushed and the file released before it is
            // moved over the target.
            stream.reset();
            temporary.overwriteTargetFileWithTemporary();
        }
}

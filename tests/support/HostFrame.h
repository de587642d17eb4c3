#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/** A visible top-level window standing in for the frame a host gives a plug-in's editor:
    an X window on Linux, an HWND on Windows. available() is false without a display, and
    tests that need one then skip.
*/
class HostFrame
{
public:
    /** A frame with room for an editor of up to width x height pixels, its top-left corner
        at x, y on the screen. */
    explicit HostFrame (int width = 400, int height = 600, int x = 0, int y = 0);
    ~HostFrame();

    HostFrame (const HostFrame&) = delete;
    HostFrame& operator= (const HostFrame&) = delete;

    bool available() const;

    /** The window as hosts pass it to a plug-in: the X window id or the HWND in a pointer. */
    void* nativeHandle() const;

    /** How many windows the plug-in has placed inside the frame. */
    unsigned int childWindows() const;

    /** Where the first of those windows sits, relative to the frame; empty if there is none. */
    juce::Rectangle<int> childBounds() const;

    /** Runs the host's side of the event loop: on Windows this thread's message loop, which
        the editor paints from; on Linux it only flushes and waits, the plug-in's own event
        handling being driven by its idle call or its own thread. */
    void runEvents (int milliseconds) const;

    /** What the frame shows in its top-left width x height pixels. */
    juce::Image capture (int width, int height) const;

    /** Runs events, and hostIdle between them, for up to timeoutMilliseconds until the frame
        shows the editor drawn (more than a few colours); answers the last capture. */
    juce::Image captureOnceDrawn (int width, int height, int timeoutMilliseconds, const std::function<void()>& hostIdle = {}) const;

#if defined(_WIN32)
    /** Has the frame and the windows inside it repaint now, as Windows does when a host's
        window is uncovered. JUCE's windows on Windows hold their own repaints back until the
        display's next vertical blank, which Wine never reports (its DXGI output's
        WaitForVBlank fails), so under Wine a face shows what changed only once the window
        system asks it to draw. */
    void redraw() const;
#else
    /** Where the plug-in's pop-up windows (menus) are showing, in screen coordinates: the
        visible top-level windows that bypass the window manager. */
    std::vector<juce::Rectangle<int>> popupWindows() const;
#endif

    /** How many different colours an image has, up to the limit. */
    static int distinctColours (const juce::Image&, int limit = 64);

    /** Saves the image as a PNG named fileName in $KALVOREN_SCREENSHOT_DIR, when that is set,
        so a run can leave what the editor looked like behind as an artifact. */
    static void keepScreenshot (const juce::Image&, const juce::String& fileName);

private:
#if defined(_WIN32)
    void* topLevel = nullptr;
    void* frame = nullptr;
#else
    struct _XDisplay* display = nullptr;
    unsigned long frame = 0;
#endif
};

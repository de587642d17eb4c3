#pragma once

/** A mapped top-level X window standing in for the frame a host gives a plug-in's editor.
    available() is false without an X display, and tests that need one then skip.
*/
class HostFrame
{
public:
    HostFrame();
    ~HostFrame();

    HostFrame (const HostFrame&) = delete;
    HostFrame& operator= (const HostFrame&) = delete;

    bool available() const { return display != nullptr; }

    /** The window as hosts pass it to a plug-in: the X window id in a pointer. */
    void* nativeHandle() const;

    /** How many windows the plug-in has placed inside the frame. */
    unsigned int childWindows() const;

private:
    struct _XDisplay* display = nullptr;
    unsigned long frame = 0;
};

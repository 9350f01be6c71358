#pragma once

#include "editor/X11Window.h"

#include <string>
#include <sys/types.h>

namespace vesmire::test
{

/** A program started as a user starts it, with a home of its own, and its window on the
    display as the window manager holds it, used through the X server's input (XTest) as a
    user's keyboard and mouse use it. Ends the program when it goes. */
class RunningApp
{
public:
    RunningApp (const std::string& program, const std::string& home, const std::string& log);
    ~RunningApp();

    RunningApp (const RunningApp&) = delete;
    RunningApp& operator= (const RunningApp&) = delete;

    /** The program's largest window once it is on screen and has the keyboard's focus; 0 if
        none came. */
    XWindowId waitForWindow();

    /** What the window shows now. */
    X11Capture capture() const;

    /** A key pressed and let go, with Shift held if asked (an X keysym: XK_Tab is 0xff09). */
    void press (unsigned long keysym, bool shift = false);

    /** A click of the left button at a point of the window; false if the pointer never got there. */
    bool click (int x, int y);

    /** Moves the pointer to the screen's corner, off the window, so no control shows it over it. */
    void movePointerAway();

    /** Sends the window an event that means nothing to it (a property of no meaning changes).
        The framework (JUCE 7.0.5) reads the X server's events only when its connection has
        more to read: events Xlib took in while waiting for a reply to something else wait
        until the next one arrives, as a key a user pressed waits for their next key or move. */
    void wake();

private:
    bool pointerAt (int x, int y) const;

    pid_t pid = -1;
    _XDisplay* display = nullptr;
    XWindowId window = 0;
    X11Display screen;
};

} // namespace vesmire::test

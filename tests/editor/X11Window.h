#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Xlib's macros (None, Bool, Status...) clash with other headers; only the source sees them.
struct _XDisplay;

namespace vesmire::test
{

/** An X window's ID, as Xlib's Window. */
using XWindowId = unsigned long;

/** What a window showed at one moment: its pixels as 0xRRGGBB, rows top to bottom. */
struct X11Capture
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at (int x, int y) const { return pixels[(size_t) (y * width + x)]; }

    /** Writes a binary PPM, which ImageMagick reads; false if the file cannot be written. */
    bool writePpm (const std::string& path) const;
};

/** A connection of the caller's own to the X display, for reading what any window on it shows. */
class X11Display
{
public:
    X11Display();
    ~X11Display();

    X11Display (const X11Display&) = delete;
    X11Display& operator= (const X11Display&) = delete;

    /** What the window shows now; empty (0 x 0) while the server cannot show it, as while a
        window manager has it unmapped or is moving its frame. */
    X11Capture capture (XWindowId window) const;

private:
    _XDisplay* display = nullptr;
};

/** A top-level X window of the kind a Linux host gives a plug-in's window to embed itself in,
    filled with a colour no plug-in draws until the plug-in covers it. How the host serves the
    plug-in while it waits (its run loop, an idle call) is the host's: serveOnce. */
class X11Window
{
public:
    X11Window (int width, int height);
    virtual ~X11Window();

    X11Window (const X11Window&) = delete;
    X11Window& operator= (const X11Window&) = delete;

    XWindowId handle() const { return window; }

    /** The one child window a plug-in puts into the window, or 0. */
    XWindowId viewWindow() const;

    /** The plug-in's window's size in pixels; 0 x 0 if there is none. */
    std::pair<int, int> viewSize() const;

    /** Makes the window this size, as a host does when its plug-in asks. */
    void resize (int width, int height);

    /** Serves the plug-in until done() answers true or the timeout passes. */
    bool pumpUntil (const std::function<bool()>& done, std::chrono::milliseconds timeout);

    /** What the window shows now; empty (0 x 0) while the server cannot show it, as while a
        window manager has it unmapped or is moving its frame. */
    X11Capture capture() const;

    /** A real click through the X server's input (XTest) at a point of the window; false if
        the pointer never arrived over the plug-in's window there. */
    bool clickAt (int x, int y);

    /** True once the plug-in's window shows and none of the host's background colour shows through it. */
    bool viewHasPainted() const;

    static constexpr std::uint32_t background = 0xff00ff;

protected:
    /** Serves the plug-in once, waiting at most waitMs for something to do. */
    virtual void serveOnce (int waitMs) = 0;

    /** Reads the events of the window's own connection (mapping, resizing), which need nothing else. */
    void readOwnEvents();

    _XDisplay* display = nullptr;

private:
    XWindowId window = 0;
};

} // namespace vesmire::test

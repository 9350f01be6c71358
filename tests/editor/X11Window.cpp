#include "X11Window.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <type_traits>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace vesmire::test
{

static_assert (std::is_same_v<XWindowId, ::Window>);

bool X11Capture::writePpm (const std::string& path) const
{
    auto* file = std::fopen (path.c_str(), "wb");

    if (file == nullptr)
        return false;

    std::fprintf (file, "P6\n%d %d\n255\n", width, height);

    for (const auto pixel : pixels)
    {
        const unsigned char rgb[3] = { (unsigned char) (pixel >> 16), (unsigned char) (pixel >> 8), (unsigned char) pixel };
        std::fwrite (rgb, 1, 3, file);
    }

    return std::fclose (file) == 0;
}

X11Window::X11Window (int width, int height)
{
    display = XOpenDisplay (nullptr);

    if (display == nullptr)
        throw std::runtime_error ("no X display");

    const auto screen = DefaultScreen (display);
    window = XCreateSimpleWindow (display, RootWindow (display, screen), 40, 40, (unsigned) width, (unsigned) height, 0,
                                  BlackPixel (display, screen), background);
    XStoreName (display, window, "Vesmire test host");
    XSelectInput (display, window, StructureNotifyMask);
    XMapWindow (display, window);

    for (XEvent event;;)
    {
        XNextEvent (display, &event);

        if (event.type == MapNotify && event.xmap.window == window)
            break;
    }
}

X11Window::~X11Window()
{
    XDestroyWindow (display, window);
    XCloseDisplay (display);
}

XWindowId X11Window::viewWindow() const
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    ::Window child = 0;

    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && count > 0)
        child = children[count - 1];

    if (children != nullptr)
        XFree (children);

    return child;
}

std::pair<int, int> X11Window::viewSize() const
{
    const auto view = viewWindow();
    XWindowAttributes attributes {};

    if (view == 0 || XGetWindowAttributes (display, view, &attributes) == 0)
        return { 0, 0 };

    return { attributes.width, attributes.height };
}

void X11Window::resize (int width, int height)
{
    XResizeWindow (display, window, (unsigned) width, (unsigned) height);
    XSync (display, False);
}

void X11Window::readOwnEvents()
{
    while (XPending (display) > 0)
    {
        XEvent event;
        XNextEvent (display, &event);
    }
}

bool X11Window::pumpUntil (const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    for (;;)
    {
        serveOnce (5);

        if (done())
            return true;

        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

namespace
{
int failedRequests = 0;

int countFailure (Display*, XErrorEvent*)
{
    ++failedRequests;
    return 0;
}

/** Reads a window's pixels, or nothing if the server cannot show them at that moment: a
    window manager maps the window before its frame, and may unmap or move the frame while we
    look. X answers that with an error, and Xlib's default answer to one ends the process. */
XImage* pixelsOf (Display* display, ::Window window, int width, int height)
{
    XSync (display, False);
    failedRequests = 0;
    const auto previous = XSetErrorHandler (countFailure);
    auto* image = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
    XSync (display, False);
    XSetErrorHandler (previous);

    if (failedRequests > 0 && image != nullptr)
    {
        XDestroyImage (image);
        return nullptr;
    }

    return image;
}

X11Capture captureWindow (Display* display, ::Window window)
{
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return {};

    auto* image = pixelsOf (display, window, attributes.width, attributes.height);

    if (image == nullptr)
        return {};

    X11Capture result;
    result.width = attributes.width;
    result.height = attributes.height;
    result.pixels.resize ((size_t) (result.width * result.height));

    for (int y = 0; y < result.height; ++y)
        for (int x = 0; x < result.width; ++x)
            result.pixels[(size_t) (y * result.width + x)] = (std::uint32_t) XGetPixel (image, x, y) & 0xffffff;

    XDestroyImage (image);
    return result;
}
} // namespace

X11Display::X11Display()
    : display (XOpenDisplay (nullptr))
{
    if (display == nullptr)
        throw std::runtime_error ("no X display");
}

X11Display::~X11Display() { XCloseDisplay (display); }

X11Capture X11Display::capture (XWindowId window) const { return captureWindow (display, window); }

X11Capture X11Window::capture() const
{
    // What the window shows: the host's own pixels and the plug-in's window over them.
    return captureWindow (display, window);
}

bool X11Window::viewHasPainted() const
{
    if (viewWindow() == 0)
        return false;

    const auto shown = capture();

    return shown.width > 0 && std::none_of (shown.pixels.begin(), shown.pixels.end(), [] (auto pixel) { return pixel == background; });
}

bool X11Window::clickAt (int x, int y)
{
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent (display, -1, rootX, rootY, CurrentTime);
    XSync (display, False);

    // Only once the server has the pointer over the plug-in's window at that point does the
    // click go in, with the plug-in served between press and release as a user's click gives it time.
    const auto arrived = pumpUntil ([&] {
        ::Window root = 0, under = 0;
        int pointerX = 0, pointerY = 0, inWindowX = 0, inWindowY = 0;
        unsigned mask = 0;
        return XQueryPointer (display, window, &root, &under, &pointerX, &pointerY, &inWindowX, &inWindowY, &mask) != 0
            && under == viewWindow() && inWindowX == x && inWindowY == y;
    }, std::chrono::seconds (10));

    if (! arrived)
        return false;

    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XSync (display, False);
    pumpUntil ([] { return false; }, std::chrono::milliseconds (30));
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    return true;
}

} // namespace vesmire::test

/*
 * Starts a program as a child process with its own HOME and log, finds its window through the X
 * server, and feeds it keys and clicks. The constructor opens the display and spawns the child;
 * waitForWindow then stores the window that capturing, clicking and waking work on, so it has to
 * come before them. Requests and input share one display connection, while waits repeat a check
 * until it holds or time runs out. The destructor ends the child before closing that connection.
 */
#include "RunningApp.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace vesmire::test
{

namespace
{
// The check runs before the clock is read, so even a limit of zero gives it one try. A slow check
// can overrun the limit, as the time is looked at only between tries.
template <typename Done>
bool poll (Done&& done, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;

    while (! done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    return true;
}

int failedRequests = 0;

// Xlib ignores the returned value; returning at all is what lets the program carry on, and the
// failed call then reports through its own result.
int countFailure (Display*, XErrorEvent*)
{
    ++failedRequests;
    return 0;
}

/** While it lives, a request about a window that has gone meanwhile (the app's windows come
    and go as it starts) fails quietly instead of ending the test through Xlib's default answer. */
struct WindowsMayGo
{
    // The handler belongs to the whole process, not to one display, so nested guards must end in
    // reverse order to put the right one back.
    explicit WindowsMayGo (Display* d)
        : display (d)
        , previous (XSetErrorHandler (countFailure))
    {
    }

    ~WindowsMayGo()
    {
        // Errors arrive later than the requests that caused them. Waiting for the server here
        // brings them in while the counting handler is still set; otherwise a late one would reach
        // the previous handler.
        XSync (display, False);
        XSetErrorHandler (previous);
    }

    Display* display;
    XErrorHandler previous;
};

// Gives -1 when the window has no such property or it isn't one 32-bit value, so it matches no
// real process.
long pidOf (Display* display, ::Window window)
{
    static const auto property = XInternAtom (display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    long pid = -1;

    if (XGetWindowProperty (display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &left, &data) == Success && data != nullptr)
    {
        // Xlib hands over format 32 data as an array of long, even where long has 64 bits, hence
        // the cast.
        if (format == 32 && count == 1)
            pid = *reinterpret_cast<long*> (data);

        XFree (data);
    }

    return pid;
}

/** The largest window on screen, anywhere in the tree under top, that the process made. */
void findLargest (Display* display, ::Window top, long pid, ::Window& best, long& bestArea)
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;

    if (XQueryTree (display, top, &root, &parent, &children, &count) == 0)
        return;

    for (unsigned i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};

        // A window is viewable only if all its ancestors are mapped, so skipping one that isn't
        // loses nothing visible beneath it.
        if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;

        if (pidOf (display, children[i]) == pid && (long) attributes.width * attributes.height > bestArea)
        {
            best = children[i];
            bestArea = (long) attributes.width * attributes.height;
        }

        // Goes down even when the child isn't the process's own: a window manager may have put the
        // app's window inside a frame it made.
        findLargest (display, children[i], pid, best, bestArea);
    }

    if (children != nullptr)
        XFree (children);
}

bool holdsFocus (Display* display, ::Window window)
{
    ::Window focused = 0;
    int revert = 0;
    // The answer may be None (0), which skips the loop, or PointerRoot (1), which is no window:
    // the tree query then fails and the result is false. That failure needs a WindowsMayGo guard
    // in the caller.
    XGetInputFocus (display, &focused, &revert);

    // The window itself, or a window of its own inside it.
    for (::Window w = focused; w != 0;)
    {
        if (w == window)
            return true;

        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;

        if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
            return false;

        if (children != nullptr)
            XFree (children);

        // Climbs one level at a time and stops below the root, whose own parent is 0.
        w = parent == root ? 0 : parent;
    }

    return false;
}
} // namespace

RunningApp::RunningApp (const std::string& program, const std::string& home, const std::string& log)
    : display (XOpenDisplay (nullptr))
{
    if (display == nullptr)
        throw std::runtime_error ("no X display");

    // These strings own the text that the pointers in environment refer to, so the list must not
    // change once the pointers are taken.
    std::vector<std::string> variables;

    for (auto** v = environ; *v != nullptr; ++v)
        if (std::strncmp (*v, "HOME=", 5) != 0)
            variables.emplace_back (*v);

    variables.push_back ("HOME=" + home);
    std::vector<char*> environment;

    for (auto& v : variables)
        environment.push_back (v.data());

    environment.push_back (nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init (&files);
    // The order matters: standard output is opened on the log first, then standard error is made a
    // copy of it, so both share one file position.
    posix_spawn_file_actions_addopen (&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&files, 1, 2);
    std::string path (program);
    char* arguments[] = { path.data(), nullptr };
    // The error comes back as the return value, not in errno. The path is used as given, without a
    // search through PATH.
    const auto failed = posix_spawn (&pid, path.c_str(), &files, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy (&files);

    if (failed != 0)
    {
        // A constructor that throws gets no destructor call, so the display is closed here.
        XCloseDisplay (display);
        throw std::runtime_error ("cannot start " + program + ": " + std::strerror (failed));
    }
}

RunningApp::~RunningApp()
{
    ::kill (pid, SIGTERM);

    // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended, which also
    // clears it from the process table. After ten seconds SIGKILL follows, and the last wait can
    // block.
    if (! poll ([this] { return ::waitpid (pid, nullptr, WNOHANG) == pid; }, std::chrono::seconds (10)))
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }

    XCloseDisplay (display);
}

XWindowId RunningApp::waitForWindow()
{
    // Each try searches afresh, and the first that finds a window ends the wait. With the focus
    // wait after it, the call can take about 70 seconds.
    const auto found = poll ([this] {
        ::Window best = 0;
        long area = 0;
        const WindowsMayGo guard (display);
        findLargest (display, DefaultRootWindow (display), (long) pid, best, area);
        window = best;
        return window != 0;
    }, std::chrono::seconds (60));

    if (! found)
        return 0;

    // A window manager gives a new window the focus; one that does not, a user would click.
    if (! poll ([this] { const WindowsMayGo guard (display); return holdsFocus (display, window); }, std::chrono::seconds (10)))
        return 0;

    return window;
}

X11Capture RunningApp::capture() const { return screen.capture (window); }

void RunningApp::press (unsigned long keysym, bool shift)
{
    // XTest presses physical keys, so a keysym that needs Shift, such as a capital letter, comes
    // out right only if shift is asked for too.
    const auto shiftKey = XKeysymToKeycode (display, XK_Shift_L);
    const auto key = XKeysymToKeycode (display, (KeySym) keysym);

    if (shift)
        XTestFakeKeyEvent (display, shiftKey, True, CurrentTime);

    XTestFakeKeyEvent (display, key, True, CurrentTime);
    XTestFakeKeyEvent (display, key, False, CurrentTime);

    if (shift)
        XTestFakeKeyEvent (display, shiftKey, False, CurrentTime);

    // Returns once the server has handled the events, not once the app has reacted; callers have
    // to wait for the effect themselves.
    XSync (display, False);
}

bool RunningApp::pointerAt (int x, int y) const
{
    ::Window root = 0, under = 0;
    int rootX = 0, rootY = 0, inWindowX = 0, inWindowY = 0;
    unsigned mask = 0;
    return XQueryPointer (display, window, &root, &under, &rootX, &rootY, &inWindowX, &inWindowY, &mask) != 0 && inWindowX == x && inWindowY == y;
}

bool RunningApp::click (int x, int y)
{
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    // XTest moves the pointer in screen coordinates. With the window's corner at (100, 50), the
    // point (43, 195) becomes (143, 245).
    XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent (display, -1, rootX, rootY, CurrentTime);
    XSync (display, False);

    // The button acts wherever the pointer is, so nothing is pressed until the pointer is seen at
    // the exact point.
    if (! poll ([&] { return pointerAt (x, y); }, std::chrono::seconds (10)))
        return false;

    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XSync (display, False);
    // The syncs around this pause make the server take the press and the release as two moments,
    // not one batch.
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    return true;
}

void RunningApp::movePointerAway()
{
    XTestFakeMotionEvent (display, -1, 0, 0, CurrentTime);
    XSync (display, False);
}

void RunningApp::wake()
{
    static const auto property = XInternAtom (display, "VESMIRE_TEST_WAKE", False);
    const long nothing = 0;
    const WindowsMayGo guard (display);
    // Replacing a property raises a PropertyNotify event even when the value stays the same, so
    // every call counts. Format 32 again means the data is passed as a long.
    XChangeProperty (display, window, property, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&nothing), 1);
    XSync (display, False);
}

} // namespace vesmire::test

// Opens the built plug-in's editor inside a Win32 window of our own, the way a Windows
// host embeds it, speaking nothing but the SDK's interfaces to the plug-in.

#include "BuiltBundle.h"
#include "CpuTimes.h"
#include "HostWindow.h"
#include "PlugFrame.h"
#include "VBlank.h"
#include "Vst3ParameterIds.h"
#include "Vst3Plugin.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace vesmire::test;
using namespace std::chrono_literals;

namespace
{
constexpr auto depthId = Vst3ParameterIds::depth;
constexpr auto volumeId = Vst3ParameterIds::volume;
constexpr auto sineId = Vst3ParameterIds::sine;
constexpr auto triangleId = Vst3ParameterIds::triangle;

// Waits are polls; a loaded machine only makes them take longer.
constexpr std::chrono::seconds paintTimeout { 60 };
// How soon a change must show without anything but the plug-in repainting it.
constexpr std::chrono::milliseconds selfRepaintLimit { 100 };

// From the editor's fixed layout.
constexpr int editorWidth = 450, editorHeight = 375;
constexpr Area wholeWindow { 0, 0, editorWidth, editorHeight };
constexpr Area depthKnob { 155, 10, 140, 140 };
constexpr Area depthValueBox { 190, 135, 70, 15 };
constexpr Area shapeSwitches { 130, 345, 245, 30 };
constexpr POINT triangleText { 320, 360 };
// Three pixels inside Triangle's left edge, where Sine lies behind it: a click lands on
// Triangle only if the view maps the mouse exactly as it draws.
constexpr POINT triangleEdge { 228, 360 };
// Below the background picture, where no control draws.
constexpr Area uncoveredStrips[] = { { 0, 310, 450, 5 }, { 430, 315, 20, 60 }, { 375, 345, 55, 30 } };

struct Size
{
    int width, height;
    bool operator== (const Size& other) const { return width == other.width && height == other.height; }
};

std::ostream& operator<< (std::ostream& out, const Size& size) { return out << size.width << " x " << size.height; }

/** The window's size on screen at a scale: the scaled size, rounded up to whole pixels. */
Size scaledSize (double scale)
{
    return { static_cast<int> (std::ceil (editorWidth * scale - 1e-9)), static_cast<int> (std::ceil (editorHeight * scale - 1e-9)) };
}

POINT scaledPoint (POINT p, double scale)
{
    return { static_cast<LONG> (std::lround (p.x * scale)), static_cast<LONG> (std::lround (p.y * scale)) };
}

std::string percent (double scale) { return std::to_string (static_cast<int> (std::lround (scale * 100.0))); }

/** Keeps a capture where the test script collects them, when it asks for them. */
void keep (const WindowCapture& capture, const std::string& name)
{
    const auto* folder = std::getenv ("VESMIRE_EDITOR_CAPTURES");

    if (folder == nullptr || *folder == 0)
        return;

    const auto path = std::string (folder) + "\\" + name + ".bmp";
    EXPECT_TRUE (capture.writeBmp (path)) << "cannot write " << path;
}

/** Presses and releases keys through the system's input queue, one at a time with the view
    served in between, as fingers do. All at once, the framework's own peek for a character
    after a key-down would take the Shift release in before the Tab it belongs to. */
void pressKeys (std::initializer_list<std::pair<WORD, bool>> keys)
{
    for (const auto& [key, down] : keys)
    {
        // With its scan code, as a keyboard sends it.
        INPUT input {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.wScan = static_cast<WORD> (MapVirtualKeyW (key, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        ASSERT_EQ (SendInput (1, &input, sizeof (INPUT)), 1u);
        HostWindow::pumpUntil ([] { return false; }, 30ms);
    }
}

void pressKey (WORD key) { pressKeys ({ { key, true }, { key, false } }); }

/** The host's message loop while nothing happens: asleep until a message comes, as a host's
    loop is, and nothing else of the test's running. */
void idleFor (std::chrono::milliseconds span)
{
    const auto end = std::chrono::steady_clock::now() + span;

    for (;;)
    {
        HostWindow::pumpMessages();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now());

        if (left.count() <= 0)
            return;

        MsgWaitForMultipleObjectsEx (0, nullptr, static_cast<DWORD> (left.count()), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void printCpuUse (const char* what, const CpuTimes& before, const CpuTimes& after)
{
    const auto lines = describeCpuUse (before, after, GetCurrentThreadId());
    std::printf ("note: %s for %s\n", what, lines.front().c_str());

    for (size_t i = 1; i < lines.size(); ++i)
        std::printf ("note: %s\n", lines[i].c_str());
}

void pressShiftTab() { pressKeys ({ { VK_SHIFT, true }, { VK_TAB, true }, { VK_TAB, false }, { VK_SHIFT, false } }); }

class WindowsEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        factory = owned (builtBundle().getFactory());
        plugin = std::make_unique<Vst3Plugin> (*factory);
    }

    void TearDown() override
    {
        close();
        plugin.reset();
        factory = nullptr;
    }

    /** Opens the editor as a Windows host does, checking each answer on the way; a host that
        knows its display's scale may set it before attaching the view. */
    void open (std::optional<double> scaleFirst = {})
    {
        view = owned (plugin->controller->createView (Vst::ViewType::kEditor));
        ASSERT_TRUE (view) << "createView (\"editor\") gave no view";
        ASSERT_EQ (view->isPlatformTypeSupported (kPlatformTypeHWND), kResultTrue);

        if (scaleFirst.has_value())
        {
            ASSERT_NO_FATAL_FAILURE (setScale (*scaleFirst));
        }

        ViewRect size;
        ASSERT_EQ (view->getSize (&size), kResultTrue);
        EXPECT_EQ ((Size { size.getWidth(), size.getHeight() }), scaledSize (scaleFirst.value_or (1.0)));

        window = std::make_unique<HostWindow> (size.getWidth(), size.getHeight(), view->canResize() == kResultTrue);
        frame = owned (new PlugFrame (*window));
        ASSERT_EQ (view->setFrame (frame), kResultTrue);
        ASSERT_EQ (view->attached (window->handle(), kPlatformTypeHWND), kResultTrue);

        ASSERT_TRUE (HostWindow::pumpUntil ([this] { return window->viewHasPainted(); }, paintTimeout))
            << "the view did not paint all of itself within " << paintTimeout.count() << " s";
    }

    void setScale (double scale)
    {
        FUnknownPtr<IPlugViewContentScaleSupport> scaling (view);
        ASSERT_TRUE (scaling) << "the view offers no IPlugViewContentScaleSupport";
        ASSERT_EQ (scaling->setContentScaleFactor (static_cast<IPlugViewContentScaleSupport::ScaleFactor> (scale)), kResultTrue);
    }

    /** Closes in a host's order: detach the view, take its frame away, release it, then the window. */
    void close()
    {
        if (view)
        {
            EXPECT_EQ (view->removed(), kResultOk);
            view->setFrame (nullptr);
            view = nullptr;
        }

        frame = nullptr;
        window.reset();
    }

    Size viewWindowSize() const
    {
        RECT bounds {};
        GetWindowRect (window->viewWindow(), &bounds);
        return { bounds.right - bounds.left, bounds.bottom - bounds.top };
    }

    /** Waits for the view to show a change inside area that it painted by itself: nothing
        here forces a repaint. Gives the time from the change until it showed. */
    std::chrono::milliseconds waitForSelfRepaint (const WindowCapture& before, Area area, std::chrono::steady_clock::time_point changedAt, const char* change)
    {
        const auto changed = [&] { return window->captureClientArea().countDifferences (before, area) > 0; };
        const auto showed = HostWindow::pumpUntil (changed, paintTimeout);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - changedAt);
        EXPECT_TRUE (showed) << "the view did not repaint itself within " << paintTimeout.count() << " s after " << change;
        return took;
    }

    /** The window now, checked to differ from before inside the area and nowhere else. */
    WindowCapture expectChangedOnlyIn (const WindowCapture& before, Area area, const char* areaName)
    {
        auto after = window->captureClientArea();
        const auto inside = after.countDifferences (before, area);
        EXPECT_GT (inside, 0) << "nothing changed in " << areaName;
        EXPECT_EQ (after.countDifferences (before, wholeWindow), inside) << "pixels changed outside " << areaName;
        return after;
    }

    /** A real click through the system's input queue, once the mouse is over the view. */
    void clickAt (POINT clientPoint)
    {
        auto target = clientPoint;
        ClientToScreen (window->handle(), &target);
        SetForegroundWindow (window->handle());
        ASSERT_TRUE (SetCursorPos (target.x, target.y));
        ASSERT_TRUE (HostWindow::pumpUntil ([&] {
            POINT cursor;
            return GetCursorPos (&cursor) && cursor.x == target.x && cursor.y == target.y
                && WindowFromPoint (target) == window->viewWindow();
        }, paintTimeout)) << "the mouse did not arrive over the view";

        INPUT click[2] {};
        click[0].type = click[1].type = INPUT_MOUSE;
        click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        ASSERT_EQ (SendInput (2, click, sizeof (INPUT)), 2u);
    }

    /** Waits until the host has seen this many finished gestures. */
    void waitForGestures (int ends, const char* after)
    {
        ASSERT_TRUE (HostWindow::pumpUntil ([&] { return plugin->handler->ends >= ends; }, paintTimeout))
            << after << " reached the host as " << plugin->handler->ends.load() << " finished gesture(s), not " << ends;
        HostWindow::pumpMessages();
        EXPECT_EQ (plugin->handler->begins.load(), ends) << after;
        EXPECT_EQ (plugin->handler->ends.load(), ends) << after;
    }

    /** The view at a scale: exactly the scaled size, all of it painted, and clicks landing where
        it draws. Its picture is kept for the script to measure. */
    void expectScaledView (double scale, const std::string& label)
    {
        const auto expected = scaledSize (scale);
        const auto settled = HostWindow::pumpUntil ([&] {
            return viewWindowSize() == expected && window->viewHasPainted();
        }, paintTimeout);
        ASSERT_TRUE (settled) << "at " << percent (scale) << "% the view is " << viewWindowSize() << ", not " << expected;
        HostWindow::pumpUntil ([] { return false; }, 200ms);

        ASSERT_FALSE (frame->requests.empty());
        const auto& last = frame->requests.back();
        EXPECT_EQ ((Size { last.getWidth(), last.getHeight() }), expected) << "the view's last resize request";

        for (const auto& request : frame->requests)
            EXPECT_TRUE ((Size { request.getWidth(), request.getHeight() }) == expected || (Size { request.getWidth(), request.getHeight() }) == scaledSize (1.0))
                << "resizeView asked for " << request.getWidth() << " x " << request.getHeight() << " at " << percent (scale) << "%";

        ViewRect size;
        ASSERT_EQ (view->getSize (&size), kResultTrue);
        EXPECT_EQ ((Size { size.getWidth(), size.getHeight() }), expected) << "getSize";
        EXPECT_EQ (viewWindowSize(), expected);

        const auto capture = window->captureClientArea();
        ASSERT_EQ ((Size { capture.width, capture.height }), expected);
        keep (capture, label);

        // Where the picture lies, the view's last column shows it (a view a pixel too large
        // paints a black column there). At 125% and 175% the window's edge falls inside that
        // column, so it is the picture's dark edge half over black; the script compares it
        // with the Linux build's picture at the same scale, pixel for pixel.
        int blackInLastColumn = 0, rows = 0;

        for (int y = expected.height / 10; y < expected.height * 7 / 10; ++y, ++rows)
            blackInLastColumn += capture.at (expected.width - 1, y) == 0 ? 1 : 0;

        EXPECT_LT (blackInLastColumn, rows / 4) << "the view's last column is black at " << percent (scale) << "%";

        ASSERT_NO_FATAL_FAILURE (clickAt (scaledPoint (triangleEdge, scale)));
        ASSERT_NO_FATAL_FAILURE (waitForGestures (2, "a click at Triangle's edge"));
        EXPECT_EQ (plugin->controller->getParamNormalized (triangleId), 1.0) << "the click missed Triangle at " << percent (scale) << "%";
        EXPECT_EQ (plugin->controller->getParamNormalized (sineId), 0.0);
    }

    IPtr<IPluginFactory> factory;
    std::unique_ptr<Vst3Plugin> plugin;
    std::unique_ptr<HostWindow> window;
    IPtr<PlugFrame> frame;
    IPtr<IPlugView> view;
};

/** Prints how fast each change showed, and whether this display reports vertical blanks. */
void reportRepaints (const char* what, const std::vector<std::chrono::milliseconds>& took)
{
    std::string times;

    for (const auto& t : took)
        times += (times.empty() ? "" : ", ") + std::to_string (t.count()) + " ms";

    const auto noVBlank = whyNoVBlank();
    std::printf ("note: the view repainted itself after %s in %s (%s)\n", what, times.c_str(),
                 noVBlank.empty() ? "this display reports vertical blanks" : ("no vertical blank here: " + noVBlank).c_str());
}
} // namespace

TEST_F (WindowsEditor, OffersAnHwndViewOnly)
{
    view = owned (plugin->controller->createView (Vst::ViewType::kEditor));
    ASSERT_TRUE (view);

    const struct
    {
        FIDString type;
        tresult expected;
    } types[] = {
        { kPlatformTypeHWND, kResultTrue },
        { kPlatformTypeX11EmbedWindowID, kResultFalse },
        { kPlatformTypeNSView, kResultFalse },
        { kPlatformTypeHIView, kResultFalse },
    };

    for (const auto& t : types)
        EXPECT_EQ (view->isPlatformTypeSupported (t.type), t.expected) << t.type;

    EXPECT_EQ (plugin->controller->createView ("no such view"), nullptr);
    view = nullptr;
}

TEST_F (WindowsEditor, PaintsItselfIntoTheHostWindow)
{
    ASSERT_TRUE (HostWindow::isPerMonitorDpiAware());
    ASSERT_NO_FATAL_FAILURE (open());

    // The view asks for its own size and nothing else.
    for (const auto& request : frame->requests)
        EXPECT_TRUE (request.getWidth() == 450 && request.getHeight() == 375)
            << "resizeView asked for " << request.getWidth() << " x " << request.getHeight();

    const auto child = window->viewWindow();
    ASSERT_NE (child, nullptr);
    RECT bounds;
    GetWindowRect (child, &bounds);
    MapWindowPoints (HWND_DESKTOP, window->handle(), reinterpret_cast<POINT*> (&bounds), 2);
    EXPECT_EQ (bounds.left, 0);
    EXPECT_EQ (bounds.top, 0);
    EXPECT_EQ (bounds.right, 450);
    EXPECT_EQ (bounds.bottom, 375);

    const auto capture = window->captureClientArea();
    ASSERT_EQ (capture.width, 450);
    ASSERT_EQ (capture.height, 375);
    keep (capture, "defaults");

    for (const auto& strip : uncoveredStrips)
        for (int y = strip.y; y < strip.y + strip.h; ++y)
            for (int x = strip.x; x < strip.x + strip.w; ++x)
                ASSERT_EQ (capture.at (x, y), 0u) << "not black at " << x << "," << y;

    // The picture and the controls drew over the black.
    int coloured = 0;

    for (const auto pixel : capture.pixels)
        coloured += pixel != 0 ? 1 : 0;

    EXPECT_GT (coloured, 450 * 310 / 2);
}

TEST_F (WindowsEditor, DepthSetThroughTheControllerRepaintsByItself)
{
    ASSERT_NO_FATAL_FAILURE (open());
    auto before = window->captureClientArea();
    std::vector<std::chrono::milliseconds> took;

    // The plug-in's own text conversion gives the host's values; each change must show
    // without the host forcing a repaint.
    for (const auto* text : { STR16 ("1500"), STR16 ("900"), STR16 ("2400") })
    {
        Vst::ParamValue normalised = -1.0;
        ASSERT_EQ (plugin->controller->getParamValueByString (depthId, const_cast<Vst::TChar*> (text), normalised), kResultOk);
        const auto changedAt = std::chrono::steady_clock::now();
        ASSERT_EQ (plugin->controller->setParamNormalized (depthId, normalised), kResultOk);

        took.push_back (waitForSelfRepaint (before, depthValueBox, changedAt, "the host set Depth"));
        HostWindow::pumpUntil ([] { return false; }, 50ms);

        // Only the Depth knob moved: its dial and its value box.
        before = expectChangedOnlyIn (before, depthKnob, "the Depth knob");

        if (took.size() == 1)
        {
            Vst::String128 shown {};
            ASSERT_EQ (plugin->controller->getParamStringByValue (depthId, plugin->controller->getParamNormalized (depthId), shown), kResultOk);
            EXPECT_EQ (toUtf8 (shown), "1500");
            keep (before, "depth-1500");
        }
    }

    reportRepaints ("the host set Depth", took);
    // The fastest of three, so one moment of a busy machine cannot fail it; a view that only
    // repaints late, or never, fails all three.
    EXPECT_LE (*std::min_element (took.begin(), took.end()), selfRepaintLimit);
}

TEST_F (WindowsEditor, ClickOnTriangleReachesTheHostAsTwoGesturesAndRepaintsByItself)
{
    ASSERT_NO_FATAL_FAILURE (open());
    auto before = window->captureClientArea();
    std::vector<std::chrono::milliseconds> took;

    // Triangle, back to Sine, Triangle again: each click changes the switches.
    const POINT sineText { 190, 360 };
    const POINT clicks[] = { triangleText, sineText, triangleText };

    for (int i = 0; i < 3; ++i)
    {
        const auto changedAt = std::chrono::steady_clock::now();
        ASSERT_NO_FATAL_FAILURE (clickAt (clicks[i]));

        // One switch goes off, then the other on, each in a gesture of its own.
        ASSERT_NO_FATAL_FAILURE (waitForGestures (2 * (i + 1), "a click on a shape switch"));
        EXPECT_EQ (plugin->handler->edits.load(), 2 * (i + 1));
        const bool triangleOn = i != 1;
        EXPECT_EQ (plugin->controller->getParamNormalized (sineId), triangleOn ? 0.0 : 1.0);
        EXPECT_EQ (plugin->controller->getParamNormalized (triangleId), triangleOn ? 1.0 : 0.0);

        took.push_back (waitForSelfRepaint (before, shapeSwitches, changedAt, "a click on a shape switch"));
        HostWindow::pumpUntil ([] { return false; }, 50ms);
        before = expectChangedOnlyIn (before, shapeSwitches, "the shape switches");
    }

    reportRepaints ("a click", took);
    EXPECT_LE (*std::min_element (took.begin(), took.end()), selfRepaintLimit);
}

// A figure for the notes and the benchmark, not a timed assertion: what an open window that
// shows no change costs the host process and the Wine server over ten seconds, thread by thread.
TEST_F (WindowsEditor, PrintsTheCpuTimeAnIdleOpenWindowCosts)
{
    constexpr std::chrono::seconds idle { 10 };

    // The plug-in loaded and the host's window open, without the plug-in's window.
    double withoutWindow = 0.0;
    {
        HostWindow empty (editorWidth, editorHeight, false);
        idleFor (2s);
        const auto before = CpuTimes::now();
        idleFor (idle);
        const auto after = CpuTimes::now();
        printCpuUse ("idle without the plug-in's window", before, after);
        withoutWindow = combinedShare (before, after);
    }

    ASSERT_NO_FATAL_FAILURE (open());
    // Past the first paints and the repaint stand-in's wait for a vertical blank.
    idleFor (2s);
    const auto before = CpuTimes::now();
    idleFor (idle);
    const auto after = CpuTimes::now();
    printCpuUse ("idle with the plug-in's window open", before, after);
    std::printf ("note: the open window's own share (with it less without it): %.2f%% of a core\n",
                 100.0 * (combinedShare (before, after) - withoutWindow));
    EXPECT_FALSE (after.threads.empty());

    // Idle for that long, the window still shows a change by itself.
    const auto shown = window->captureClientArea();
    Vst::ParamValue normalised = -1.0;
    ASSERT_EQ (plugin->controller->getParamValueByString (depthId, const_cast<Vst::TChar*> (STR16 ("1500")), normalised), kResultOk);
    const auto changedAt = std::chrono::steady_clock::now();
    ASSERT_EQ (plugin->controller->setParamNormalized (depthId, normalised), kResultOk);
    reportRepaints ("ten idle seconds and the host setting Depth", { waitForSelfRepaint (shown, depthValueBox, changedAt, "the host set Depth") });
}

TEST_F (WindowsEditor, AnswersAsAFixedSizeView)
{
    ASSERT_NO_FATAL_FAILURE (open());
    const auto before = window->captureClientArea();

    EXPECT_EQ (view->canResize(), kResultFalse);

    // A host that offers another size is given the fixed one back, then sets that.
    ViewRect offered { 0, 0, 600, 500 };
    ASSERT_EQ (view->checkSizeConstraint (&offered), kResultTrue);
    EXPECT_EQ (offered.getWidth(), 450);
    EXPECT_EQ (offered.getHeight(), 375);
    ASSERT_EQ (view->onSize (&offered), kResultTrue);

    ViewRect size;
    ASSERT_EQ (view->getSize (&size), kResultTrue);
    EXPECT_EQ (size.getWidth(), 450);
    EXPECT_EQ (size.getHeight(), 375);

    // At that size it shows the same pixels.
    HostWindow::pumpUntil ([] { return false; }, 200ms);
    ASSERT_TRUE (HostWindow::pumpUntil ([this] { return window->viewHasPainted(); }, paintTimeout));
    EXPECT_EQ (window->captureClientArea().countDifferences (before, wholeWindow), 0);
}

TEST_F (WindowsEditor, ClosesInHostOrderAndOpensAgain)
{
    ASSERT_NO_FATAL_FAILURE (open());
    EXPECT_EQ (view->removed(), kResultOk);
    EXPECT_EQ (window->viewWindow(), nullptr) << "the view left its window in the host's";
    view->setFrame (nullptr);
    view = nullptr;
    close();

    // The framework offers one editor per instance at a time: a second view only opens
    // if the first one has really gone.
    ASSERT_NO_FATAL_FAILURE (open());
    EXPECT_NE (window->viewWindow(), nullptr);
}

TEST_F (WindowsEditor, KeysReachTheFocusedControlsAsGestures)
{
    ASSERT_NO_FATAL_FAILURE (open());

    // A click on Triangle gives the view the keyboard focus.
    ASSERT_NO_FATAL_FAILURE (clickAt (triangleText));
    ASSERT_NO_FATAL_FAILURE (waitForGestures (2, "the click on Triangle"));

    // Shift+Tab moves back to Sine, and Space turns it on: Triangle off, then Sine on.
    pressShiftTab();
    pressKey (VK_SPACE);
    ASSERT_NO_FATAL_FAILURE (waitForGestures (4, "Shift+Tab, Space"));
    EXPECT_EQ (plugin->controller->getParamNormalized (sineId), 1.0);
    EXPECT_EQ (plugin->controller->getParamNormalized (triangleId), 0.0);

    // Back past the tempo menu to Volume, which Page Up raises by a tenth of its travel.
    pressShiftTab();
    pressShiftTab();
    pressKey (VK_PRIOR);
    ASSERT_NO_FATAL_FAILURE (waitForGestures (5, "Shift+Tab twice, Page Up"));
    EXPECT_NEAR (plugin->controller->getParamNormalized (volumeId), 0.6, 1e-6);

    // Tab on to the tempo menu: Return opens it, Down moves to the next item, Return chooses it.
    pressKey (VK_TAB);
    pressKey (VK_RETURN);
    HostWindow::pumpUntil ([] { return false; }, 300ms);
    pressKey (VK_DOWN);
    pressKey (VK_RETURN);
    ASSERT_NO_FATAL_FAILURE (waitForGestures (6, "Tab, Return, Down, Return"));
    Vst::String128 chosen {};
    ASSERT_EQ (plugin->controller->getParamStringByValue (Vst3ParameterIds::tempoScale, plugin->controller->getParamNormalized (Vst3ParameterIds::tempoScale), chosen), kResultOk);
    EXPECT_EQ (toUtf8 (chosen), "2") << "the menu chose another item than Whole";
}

class ScaledWindowsEditor : public WindowsEditor, public ::testing::WithParamInterface<double>
{
};

TEST_P (ScaledWindowsEditor, ScaledByTheHostAfterAttachingIsSharpAtExactlyItsSize)
{
    ASSERT_NO_FATAL_FAILURE (open());
    ASSERT_NO_FATAL_FAILURE (setScale (GetParam()));
    expectScaledView (GetParam(), "scaled-" + percent (GetParam()));
}

TEST_F (WindowsEditor, ScaleChangedWhileOpenKeepsExactlyTheScaledSize)
{
    ASSERT_NO_FATAL_FAILURE (open());

    // Each change starts from the last one's rounded size, as when the window moves between
    // monitors; a size rounded up and back grows a pixel at each step.
    for (const auto scale : { 1.25, 1.5, 2.0, 1.75, 1.25, 1.0 })
    {
        ASSERT_NO_FATAL_FAILURE (setScale (scale));
        const auto expected = scaledSize (scale);
        EXPECT_TRUE (HostWindow::pumpUntil ([&] { return viewWindowSize() == expected && window->viewHasPainted(); }, paintTimeout))
            << "at " << percent (scale) << "% the view is " << viewWindowSize() << ", not " << expected;
        const auto& last = frame->requests.back();
        EXPECT_EQ ((Size { last.getWidth(), last.getHeight() }), expected) << "the view's last resize request";
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, ScaledWindowsEditor, ::testing::Values (1.25, 1.5, 1.75, 2.0),
                          [] (const auto& scaleInfo) { return percent (scaleInfo.param) + "Percent"; });

// The script runs these two again with Wine's display set to 120, 144, 168 and 192 dots per inch.
TEST_F (WindowsEditor, OpensAtTheMonitorsScale)
{
    ASSERT_TRUE (HostWindow::isPerMonitorDpiAware());
    ASSERT_NO_FATAL_FAILURE (open());
    const auto scale = window->dpi() / 96.0;
    std::printf ("note: this display has %d dots per inch (%s%%)\n", window->dpi(), percent (scale).c_str());
    expectScaledView (scale, "dpi-" + percent (scale));
}

// A host that knows its display's scale may set it before attaching the view. (Where it
// differs from the display's, the framework's wrapper settles on the display's when attached.)
TEST_F (WindowsEditor, OpensAtTheMonitorsScaleSetBeforeAttaching)
{
    const auto scale = HostWindow::systemDpi() / 96.0;
    ASSERT_NO_FATAL_FAILURE (open (scale));
    expectScaledView (scale, "dpi-first-" + percent (scale));
}

// Opens the built plug-in's editor inside a Win32 window of our own, the way a Windows
// host embeds it, speaking nothing but the SDK's interfaces to the plug-in.

#include "BuiltBundle.h"
#include "HostWindow.h"
#include "PlugFrame.h"
#include "VBlank.h"
#include "Vst3ParameterIds.h"
#include "Vst3Plugin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Steinberg;
using namespace vesmire::test;

namespace
{
constexpr auto depthId = Vst3ParameterIds::depth;
constexpr auto sineId = Vst3ParameterIds::sine;
constexpr auto triangleId = Vst3ParameterIds::triangle;

// Waits are polls; a loaded machine only makes them take longer.
constexpr std::chrono::seconds paintTimeout { 60 };

// From the editor's fixed layout.
constexpr Area wholeWindow { 0, 0, 450, 375 };
constexpr Area depthKnob { 155, 10, 140, 140 };
constexpr Area depthValueBox { 190, 135, 70, 15 };
constexpr Area shapeSwitches { 130, 345, 245, 30 };
constexpr POINT triangleText { 320, 360 };
// Below the background picture, where no control draws.
constexpr Area uncoveredStrips[] = { { 0, 310, 450, 5 }, { 430, 315, 20, 60 }, { 375, 345, 55, 30 } };

/** Keeps a capture where the test script collects them, when it asks for them. */
void keep (const WindowCapture& capture, const char* name)
{
    const auto* folder = std::getenv ("VESMIRE_EDITOR_CAPTURES");

    if (folder == nullptr || *folder == 0)
        return;

    const auto path = std::string (folder) + "\\" + name + ".bmp";
    EXPECT_TRUE (capture.writeBmp (path)) << "cannot write " << path;
}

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

    /** Opens the editor as a Windows host does, checking each answer on the way. */
    void open()
    {
        view = owned (plugin->controller->createView (Vst::ViewType::kEditor));
        ASSERT_TRUE (view) << "createView (\"editor\") gave no view";
        ASSERT_EQ (view->isPlatformTypeSupported (kPlatformTypeHWND), kResultTrue);

        ViewRect size;
        ASSERT_EQ (view->getSize (&size), kResultTrue);
        ASSERT_EQ (size.getWidth(), 450);
        ASSERT_EQ (size.getHeight(), 375);

        window = std::make_unique<HostWindow> (size.getWidth(), size.getHeight(), view->canResize() == kResultTrue);
        frame = owned (new PlugFrame (*window));
        ASSERT_EQ (view->setFrame (frame), kResultTrue);
        ASSERT_EQ (view->attached (window->handle(), kPlatformTypeHWND), kResultTrue);

        ASSERT_TRUE (HostWindow::pumpUntil ([this] { return window->viewHasPainted(); }, paintTimeout))
            << "the view did not paint all of itself within " << paintTimeout.count() << " s";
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

    /** Waits for the view to show a change inside area. The framework repaints on the display's
        vertical blank; where the system cannot wait for one (Wine), the view never repaints by
        itself, so the host forces a repaint instead and the output says so. */
    void waitForRepaint (const WindowCapture& before, Area area, const char* after)
    {
        const auto changed = [&] { return window->captureClientArea().countDifferences (before, area) > 0; };
        const auto noVBlank = whyNoVBlank();

        if (noVBlank.empty())
        {
            EXPECT_TRUE (HostWindow::pumpUntil (changed, paintTimeout))
                << "the view did not repaint itself within " << paintTimeout.count() << " s after " << after;
            return;
        }

        HostWindow::pumpMessages();
        std::printf ("note: after %s the view has %s repainted by itself (%s; the framework repaints on the "
                     "display's vertical blank); forcing a repaint with RedrawWindow, as a host can\n",
                     after, changed() ? "already" : "not", noVBlank.c_str());
        window->forceRepaint();
        EXPECT_TRUE (HostWindow::pumpUntil ([&] { return changed() && window->viewHasPainted(); }, paintTimeout))
            << "nothing changed after " << after << ", even with a forced repaint";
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

    IPtr<IPluginFactory> factory;
    std::unique_ptr<Vst3Plugin> plugin;
    std::unique_ptr<HostWindow> window;
    IPtr<PlugFrame> frame;
    IPtr<IPlugView> view;
};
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

TEST_F (WindowsEditor, DepthSetThroughTheControllerShowsInItsValueBox)
{
    ASSERT_NO_FATAL_FAILURE (open());
    const auto before = window->captureClientArea();

    // The plug-in's own text conversion gives the host's value for 1500 usec.
    Vst::ParamValue normalised = -1.0;
    ASSERT_EQ (plugin->controller->getParamValueByString (depthId, const_cast<Vst::TChar*> (STR16 ("1500")), normalised), kResultOk);
    ASSERT_EQ (plugin->controller->setParamNormalized (depthId, normalised), kResultOk);

    Vst::String128 text {};
    ASSERT_EQ (plugin->controller->getParamStringByValue (depthId, plugin->controller->getParamNormalized (depthId), text), kResultOk);
    EXPECT_EQ (toUtf8 (text), "1500");

    waitForRepaint (before, depthValueBox, "the host set Depth");

    // Only the Depth knob moved: its dial and its value box.
    keep (expectChangedOnlyIn (before, depthKnob, "the Depth knob"), "depth-1500");
}

TEST_F (WindowsEditor, ClickOnTriangleReachesTheHostAsTwoGestures)
{
    ASSERT_NO_FATAL_FAILURE (open());
    const auto before = window->captureClientArea();

    // A real click through the system's input queue, once the mouse is over the Triangle switch.
    auto target = triangleText;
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

    // Sine goes off, then Triangle on, each in a gesture of its own.
    ASSERT_TRUE (HostWindow::pumpUntil ([this] { return plugin->handler->ends >= 2; }, paintTimeout))
        << "the click reached the host as " << plugin->handler->ends.load() << " finished gesture(s)";
    EXPECT_EQ (plugin->handler->begins.load(), 2);
    EXPECT_EQ (plugin->handler->edits.load(), 2);
    EXPECT_EQ (plugin->controller->getParamNormalized (sineId), 0.0);
    EXPECT_EQ (plugin->controller->getParamNormalized (triangleId), 1.0);

    waitForRepaint (before, shapeSwitches, "a click on Triangle");
    expectChangedOnlyIn (before, shapeSwitches, "the shape switches");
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

    // Drawn again at that size, it shows the same pixels.
    window->forceRepaint();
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

// The built VST3 bundle's view embedded in an X window of our own, as a Linux host embeds
// it, spoken to through the SDK's interfaces only; the host scales it as hosts do on
// displays above 100%.

#include "BuiltBundle.h"
#include "Vst3ParameterIds.h"
#include "Vst3Plugin.h"
#include "WindowGeometry.h"
#include "X11HostWindow.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace Steinberg;
using namespace vesmire::test;

namespace Steinberg
{
// The SDK header only declares this interface's id. FUnknownPtr asks the view for the interface by
// that id, so the program needs this one definition to link.
DEF_CLASS_IID (IPlugViewContentScaleSupport)
}

namespace
{
// The upper limit of a single wait, generous because a loaded display can be slow to map, resize
// or paint a window.
constexpr std::chrono::seconds timeout { 60 };

// What the window shows, once the server lets it be read: a window manager busy with the
// window's frame can refuse for a moment.
X11Capture shownBy (X11HostWindow& window)
{
    // The condition both stores a capture and tests it, so the one that ends the wait is the one
    // returned. A width of 0 means the window could not be read yet.
    X11Capture shown;
    window.pumpUntil ([&] { return (shown = window.capture()).width > 0; }, timeout);
    return shown;
}

// Saves a picture for people to look at, and only when the environment variable names a folder:
// unset or empty, it does nothing. A failed write marks the test as failed but lets it go on.
void keep (const X11Capture& capture, const std::string& name)
{
    const auto* folder = std::getenv ("VESMIRE_EDITOR_CAPTURES");

    if (folder != nullptr && *folder != 0)
    {
        EXPECT_TRUE (capture.writePpm (std::string (folder) + "/" + name + ".ppm")) << name;
    }
}

// The parameter is the host's scale. The TEST_F tests share this fixture but must not call
// GetParam, which has a value only in the TEST_P runs.
class HostedEditor : public ::testing::TestWithParam<double>
{
protected:
    void SetUp() override
    {
        factory = owned (builtBundle().getFactory());
        plugin = std::make_unique<Vst3Plugin> (*factory);
    }

    void TearDown() override
    {
        // The view is null when open() failed early. Otherwise it is detached while the X window
        // still exists, then told to forget its frame, which is that same window object, and
        // released before the window and the plug-in go.
        if (view)
        {
            EXPECT_EQ (view->removed(), kResultOk);
            view->setFrame (nullptr);
            view = nullptr;
        }

        window.reset();
        plugin.reset();
        factory = nullptr;
    }

    // An ASSERT in here leaves only this method, not the test that called it, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE.
    void open()
    {
        view = owned (plugin->controller->createView (Vst::ViewType::kEditor));
        ASSERT_TRUE (view);
        ASSERT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);

        ViewRect size;
        ASSERT_EQ (view->getSize (&size), kResultTrue);
        ASSERT_EQ (size.getWidth(), editorWidth);
        ASSERT_EQ (size.getHeight(), editorHeight);

        window = std::make_unique<X11HostWindow> (size.getWidth(), size.getHeight());
        // The frame is set before attaching, so the view can already reach its host while it
        // builds its window.
        ASSERT_EQ (view->setFrame (window.get()), kResultTrue);
        // The X window's id itself travels in the pointer argument; it is not the address of
        // anything.
        ASSERT_EQ (view->attached (reinterpret_cast<void*> (window->handle()), kPlatformTypeX11EmbedWindowID), kResultTrue);
        ASSERT_TRUE (window->pumpUntil ([this] { return window->viewHasPainted(); }, timeout)) << "the view never painted all of itself";
    }

    // Members are destroyed in reverse order, so the view would go first and the factory last even
    // without TearDown.
    IPtr<IPluginFactory> factory;
    std::unique_ptr<Vst3Plugin> plugin;
    std::unique_ptr<X11HostWindow> window;
    IPtr<IPlugView> view;
};
} // namespace

TEST_F (HostedEditor, OpensAtItsSizeAt100Percent)
{
    ASSERT_NO_FATAL_FAILURE (open());
    EXPECT_EQ (window->viewSize(), scaledSize (1.0));
    keep (shownBy (*window), "hosted-100");
}

TEST_P (HostedEditor, ScaledByTheHostIsSharpAtExactlyItsSizeAndTakesClicksWhereItDraws)
{
    const auto scale = GetParam();
    ASSERT_NO_FATAL_FAILURE (open());

    FUnknownPtr<IPlugViewContentScaleSupport> scaling (view);
    ASSERT_TRUE (scaling) << "the view offers no IPlugViewContentScaleSupport";
    ASSERT_EQ (scaling->setContentScaleFactor ((IPlugViewContentScaleSupport::ScaleFactor) scale), kResultTrue);

    const auto expected = scaledSize (scale);
    // Size and painting are awaited together, since a window that already has its new size may not
    // have drawn its new area yet.
    ASSERT_TRUE (window->pumpUntil ([&] { return window->viewSize() == expected && window->viewHasPainted(); }, timeout))
        << "at " << percent (scale) << "% the view is " << window->viewSize().first << " x " << window->viewSize().second
        << ", not " << expected.first << " x " << expected.second;
    // The condition is never true, so this pumps events for the full 200 ms. A late resize request
    // would then show up in the checks below.
    window->pumpUntil ([] { return false; }, std::chrono::milliseconds (200));

    ASSERT_FALSE (window->requests.empty());
    // The last size asked of the host, the size the view reports and the size captured from the
    // screen must all equal the X window's expected size.
    EXPECT_EQ (std::make_pair (window->requests.back().getWidth(), window->requests.back().getHeight()), expected);
    ViewRect size;
    ASSERT_EQ (view->getSize (&size), kResultTrue);
    EXPECT_EQ (std::make_pair (size.getWidth(), size.getHeight()), expected);

    const auto shown = shownBy (*window);
    ASSERT_EQ (std::make_pair (shown.width, shown.height), expected);
    keep (shown, "hosted-" + percent (scale));

    // The point near Triangle's edge is given at 100% and scaled here: at 150%, an x of 100 would
    // be clicked at 150. A view that drew larger but kept its old hit areas would miss it.
    ASSERT_TRUE (window->clickAt ((int) std::lround (triangleEdgeX * scale), (int) std::lround (triangleEdgeY * scale)))
        << "the pointer did not arrive over the view";
    // One click makes two gestures, Sine going off and Triangle going on, so both must have ended
    // before the values are read.
    ASSERT_TRUE (window->pumpUntil ([this] { return plugin->handler->ends >= 2; }, timeout))
        << "a click at Triangle's edge reached the host as " << plugin->handler->ends.load() << " finished gesture(s)";
    EXPECT_EQ (plugin->controller->getParamNormalized (Vst3ParameterIds::triangle), 1.0) << "the click missed Triangle";
    EXPECT_EQ (plugin->controller->getParamNormalized (Vst3ParameterIds::sine), 0.0);
}

TEST_F (HostedEditor, ScaleChangedWhileOpenKeepsExactlyTheScaledSize)
{
    ASSERT_NO_FATAL_FAILURE (open());
    FUnknownPtr<IPlugViewContentScaleSupport> scaling (view);
    ASSERT_TRUE (scaling);

    // Each change starts from the last one's rounded size, as when the window moves between
    // monitors; a size rounded up and back grows a pixel at each step.
    for (const auto scale : { 1.25, 1.5, 2.0, 1.75, 1.25, 1.0 })
    {
        ASSERT_EQ (scaling->setContentScaleFactor ((IPlugViewContentScaleSupport::ScaleFactor) scale), kResultTrue);
        const auto expected = scaledSize (scale);
        EXPECT_TRUE (window->pumpUntil ([&] { return window->viewSize() == expected && window->viewHasPainted(); }, timeout))
            << "at " << percent (scale) << "% the view is " << window->viewSize().first << " x " << window->viewSize().second
            << ", not " << expected.first << " x " << expected.second;
        ASSERT_FALSE (window->requests.empty());
        EXPECT_EQ (std::make_pair (window->requests.back().getWidth(), window->requests.back().getHeight()), expected)
            << "the view's last resize request at " << percent (scale) << "%";
    }
}

// Test names may hold only letters, digits and underscores, hence the word in place of a percent
// sign.
INSTANTIATE_TEST_SUITE_P (Scales, HostedEditor, ::testing::Values (1.25, 1.5, 1.75, 2.0),
                          [] (const auto& scaleInfo) { return percent (scaleInfo.param) + "Percent"; });

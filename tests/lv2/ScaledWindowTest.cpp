// The LV2 bundle's window opened by a host of our own through lilv and suil, as jalv and
// Ardour open it, at 100% and at the scale a host on a HiDPI display passes in ui:scaleFactor.

#include "Lv2UiHost.h"
#include "WindowGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

using namespace vesmire;
using namespace vesmire::lv2test;
using namespace vesmire::test;

namespace
{
constexpr std::chrono::seconds timeout { 60 };

std::string text (std::pair<int, int> size) { return std::to_string (size.first) + " x " + std::to_string (size.second); }

void keep (const test::X11Capture& capture, const std::string& name)
{
    const auto* folder = std::getenv ("VESMIRE_EDITOR_CAPTURES");

    if (folder != nullptr && *folder != 0)
    {
        EXPECT_TRUE (capture.writePpm (std::string (folder) + "/" + name + ".ppm")) << name;
    }
}

class Lv2Window : public ::testing::TestWithParam<double>
{
protected:
    void open (std::optional<float> scale)
    {
        window = std::make_unique<Lv2UiHost> (bundle, instance, scale);
        ASSERT_TRUE (window->isOpen()) << "suil could not open the bundle's UI";
        ASSERT_TRUE (window->pumpUntil ([this] { return window->viewHasPainted(); }, timeout)) << "the window never painted all of itself";
    }

    /** Waits for the window to settle at a scale's size, then checks it is exactly that size
        and was asked for last. */
    void expectSize (double scale)
    {
        const auto expected = scaledSize (scale);
        ASSERT_TRUE (window->pumpUntil ([&] { return window->viewSize() == expected && window->viewHasPainted(); }, timeout))
            << "at " << percent (scale) << "% the window is " << text (window->viewSize()) << ", not " << text (expected);
        window->pumpUntil ([] { return false; }, std::chrono::milliseconds (200));

        ASSERT_FALSE (window->requests.empty()) << "the window never asked the host for a size";
        EXPECT_EQ (window->requests.back(), expected) << "the window's last resize request at " << percent (scale) << "%";
        EXPECT_EQ (window->viewSize(), expected);
    }

    /** What the window shows, once the server lets it be read. */
    test::X11Capture shown()
    {
        test::X11Capture capture;
        window->pumpUntil ([&] { return (capture = window->capture()).width > 0; }, timeout);
        return capture;
    }

    presets::Lv2Bundle bundle { VESMIRE_BUILT_LV2, 512 };
    presets::Lv2Instance instance { bundle };
    std::unique_ptr<Lv2UiHost> window;
};
} // namespace

TEST_F (Lv2Window, OpensAtItsSizeWhenTheHostPassesNoScale)
{
    ASSERT_NO_FATAL_FAILURE (open (std::nullopt));
    ASSERT_NO_FATAL_FAILURE (expectSize (1.0));
    keep (shown(), "hosted-100");
}

TEST_P (Lv2Window, OpensAtTheHostsScaleSharpAtExactlyItsSizeAndTakesClicksWhereItDraws)
{
    const auto scale = GetParam();
    ASSERT_NO_FATAL_FAILURE (open ((float) scale));
    ASSERT_NO_FATAL_FAILURE (expectSize (scale));

    const auto capture = shown();
    ASSERT_EQ (std::make_pair (capture.width, capture.height), scaledSize (scale));
    keep (capture, "hosted-" + percent (scale));

    // Where the picture lies, the last column shows it: a window a pixel too large shows the
    // host's colour there, one drawn too small black. (At 125% and 175% the window's edge
    // falls inside that column: the picture's dark edge half over black.)
    int foreignInLastColumn = 0, rows = 0;

    for (int y = capture.height / 10; y < capture.height * 7 / 10; ++y, ++rows)
    {
        const auto pixel = capture.at (capture.width - 1, y);
        foreignInLastColumn += pixel == 0 || pixel == test::X11Window::background ? 1 : 0;
    }

    EXPECT_LT (foreignInLastColumn, rows / 4) << "the window's last column is black at " << percent (scale) << "%";

    const auto triangle = bundle.portIndex ("triangle").value();
    const auto sine = bundle.portIndex ("sine").value();
    ASSERT_TRUE (window->clickAt ((int) std::lround (triangleEdgeX * scale), (int) std::lround (triangleEdgeY * scale)))
        << "the pointer did not arrive over the window";
    ASSERT_TRUE (window->pumpUntil ([&] { return window->written.count (triangle) > 0; }, timeout))
        << "a click at Triangle's edge reached the host as no change of Triangle";
    EXPECT_EQ (window->written[triangle], 1.0f) << "the click missed Triangle at " << percent (scale) << "%";
    EXPECT_EQ (window->written[sine], 0.0f);
}

TEST_F (Lv2Window, ScaleChangedWhileOpenKeepsExactlyTheScaledSize)
{
    ASSERT_NO_FATAL_FAILURE (open (1.0f));

    // Each change starts from the last one's rounded size, as when the window moves between
    // displays; a size rounded up and back grows a pixel at each step.
    for (const auto scale : { 1.25, 1.5, 2.0, 1.75, 1.25, 1.0 })
    {
        ASSERT_TRUE (window->setScaleFactor ((float) scale)) << "the window refused a scale of " << scale;
        ASSERT_NO_FATAL_FAILURE (expectSize (scale));
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, Lv2Window, ::testing::Values (1.25, 1.5, 1.75, 2.0),
                          [] (const auto& scaleInfo) { return percent (scaleInfo.param) + "Percent"; });

// The keyboard focus ring as a sighted keyboard user sees it: keys delivered through the
// window's peer, and the window's pixels read back from the display, at 100% and at 200%.

#include "FocusedEditor.h"
#include "X11Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

using namespace vesmire::test;

namespace
{
constexpr std::uint32_t accent = 0x42a2c8;

struct Area
{
    int x, y, w, h;
};

struct Stop
{
    const char* title;
    Area around; // where the ring may draw, in the window's units
    float middleX, middleY; // where the lines that cross the ring start: the dial's centre, or the middle of the area
};

// In Tab order. A knob's ring lies within its bounds; the menu's just outside its box; a
// switch's around its tick box and text, short of the other switch (the two overlap).
const Stop stops[] = {
    { "Mod Rate", { 5, 10, 140, 140 }, 75.0f, 72.5f },
    { "Depth", { 155, 10, 140, 140 }, 225.0f, 72.5f },
    { "Blend", { 305, 10, 140, 140 }, 375.0f, 72.5f },
    { "Low Cut", { 80, 150, 140, 140 }, 150.0f, 212.5f },
    { "Volume", { 230, 150, 140, 140 }, 300.0f, 212.5f },
    { "Tempo Scale", { 125, 310, 310, 40 }, 280.0f, 330.0f },
    { "Sine", { 125, 345, 100, 30 }, 155.0f, 360.0f },
    { "Triangle", { 220, 345, 160, 30 }, 265.0f, 360.0f },
};

int channel (std::uint32_t pixel, int shift) { return (int) ((pixel >> shift) & 0xff); }

bool near (std::uint32_t a, std::uint32_t b, int levels)
{
    for (const auto shift : { 0, 8, 16 })
        if (std::abs (channel (a, shift) - channel (b, shift)) > levels)
            return false;

    return true;
}

// The ring's colour, or within a few levels of it where the smoothing of a curve leaves a
// pixel not quite covered.
bool isAccent (std::uint32_t pixel) { return near (pixel, accent, 16); }

bool differ (std::uint32_t a, std::uint32_t b) { return ! near (a, b, 2); }

/** WCAG's relative luminance of an sRGB colour. */
double luminance (std::uint32_t pixel)
{
    const auto linear = [&] (int shift) {
        const auto c = channel (pixel, shift) / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (16) + 0.7152 * linear (8) + 0.0722 * linear (0);
}

double contrast (std::uint32_t a, std::uint32_t b)
{
    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

/** The ring as one line of pixels crosses it, going out from the ringed control's middle. */
struct Crossing
{
    int width = 0;              // the widest run of the ring's colour among the changed pixels
    double worstContrast = 0.0; // the ring's colour against the pixels bordering that run
};

/** What the ring drew: how the window differs from the same window with no ring. */
struct RingFound
{
    int outside = 0; // changed pixels outside the area the ring may draw in
    std::string firstOutside;
    int ringPixels = 0;
    Crossing left, right, top, bottom;

    bool surrounds (int minimumWidth) const
    {
        return left.width >= minimumWidth && right.width >= minimumWidth && top.width >= minimumWidth && bottom.width >= minimumWidth;
    }

    std::string describe() const
    {
        std::ostringstream text;
        text << outside << " changed pixel(s) outside its area" << firstOutside << ", " << ringPixels << " of the ring's colour; widths left "
             << left.width << ", right " << right.width << ", top " << top.width << ", bottom " << bottom.width;
        return text.str();
    }
};

class RingSearch
{
public:
    RingSearch (const X11Capture& shownNow, const X11Capture& withoutRing, const Stop& stop, float scale)
        : shown (shownNow)
        , plain (withoutRing)
    {
        const auto& around = stop.around;
        middleX = (int) std::floor (stop.middleX * scale);
        middleY = (int) std::floor (stop.middleY * scale);
        left = (int) std::floor ((float) around.x * scale);
        top = (int) std::floor ((float) around.y * scale);
        right = std::min (shown.width, (int) std::ceil ((float) (around.x + around.w) * scale));
        bottom = std::min (shown.height, (int) std::ceil ((float) (around.y + around.h) * scale));
    }

    RingFound find() const
    {
        RingFound found;

        for (int y = 0; y < shown.height; ++y)
        {
            for (int x = 0; x < shown.width; ++x)
            {
                if (! changed (x, y))
                    continue;

                if (x < left || x >= right || y < top || y >= bottom)
                {
                    if (found.outside++ < 5)
                        found.firstOutside += " (" + std::to_string (x) + ", " + std::to_string (y) + ")";
                }
                else if (isAccent (shown.at (x, y)))
                    ++found.ringPixels;
            }
        }

        found.left = cross (middleX, middleY, -1, 0);
        found.right = cross (middleX, middleY, 1, 0);
        found.top = cross (middleX, middleY, 0, -1);
        found.bottom = cross (middleX, middleY, 0, 1);
        return found;
    }

private:
    // A repaint of part of the window may round an edge's smoothing a level differently.
    bool changed (int x, int y) const { return differ (shown.at (x, y), plain.at (x, y)); }

    bool ring (int x, int y) const
    {
        return x >= left && x < right && y >= top && y < bottom && changed (x, y) && isAccent (shown.at (x, y));
    }

    Crossing cross (int x, int y, int dx, int dy) const
    {
        Crossing best;

        while (x >= left && x < right && y >= top && y < bottom)
        {
            if (! ring (x, y))
            {
                x += dx;
                y += dy;
                continue;
            }

            const auto startX = x, startY = y;
            int width = 0;

            for (; ring (x, y); x += dx, y += dy)
                ++width;

            if (width > best.width)
            {
                best.width = width;
                const auto before = shown.at (startX - dx, startY - dy);
                const auto after = x >= 0 && x < shown.width && y >= 0 && y < shown.height ? shown.at (x, y) : 0u;
                best.worstContrast = std::min (contrast (accent, before), contrast (accent, after));
            }
        }

        return best;
    }

    const X11Capture& shown;
    const X11Capture& plain;
    int middleX, middleY, left, top, right, bottom;
};

void keep (const X11Capture& capture, const std::string& name)
{
    const auto* folder = std::getenv ("VESMIRE_EDITOR_CAPTURES");

    if (folder != nullptr && *folder != 0)
    {
        EXPECT_TRUE (capture.writePpm (std::string (folder) + "/" + name + ".ppm")) << name;
    }
}

/** The editor on the display, drawn at a scale as the desktop's scale draws every window. */
class RingedEditor : public ::testing::TestWithParam<float>
{
protected:
    void SetUp() override
    {
        juce::Desktop::getInstance().setGlobalScaleFactor (GetParam());
        window = std::make_unique<FocusedEditor>();
    }

    void TearDown() override
    {
        window.reset();
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }

    X11Capture shown() const { return display.capture ((XWindowId) window->peer->getNativeHandle()); }

    /** The window's pixels in the snapshot tool's drawing at this scale, as 0xRRGGBB. */
    std::vector<std::uint32_t> snapshotPixels()
    {
        const auto drawn = window->snapshot (GetParam());
        std::vector<std::uint32_t> pixels;

        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
                pixels.push_back (drawn.getPixelAt (x, y).getARGB() & 0xffffff);

        return pixels;
    }

    /** The window as it shows once it has drawn itself with no ring: exactly the snapshot
        tool's picture; empty if it never does. */
    X11Capture plainWindow()
    {
        const auto expected = snapshotPixels();
        X11Capture plain;
        const auto drawn = FocusedEditor::waitFor ([&] { return (plain = shown()).pixels == expected; });
        return drawn ? plain : X11Capture {};
    }

    /** Waits for the ring to show around a stop and nowhere else; gives what was found last. */
    RingFound waitForRing (const X11Capture& plain, const Stop& stop)
    {
        const auto minimumWidth = (int) (2.0f * GetParam());
        RingFound found;
        FocusedEditor::waitFor ([&] {
            const auto now = shown();

            if (now.width != plain.width || now.height != plain.height)
                return false;

            found = RingSearch (now, plain, stop, GetParam()).find();
            return found.outside == 0 && found.surrounds (minimumWidth);
        });
        return found;
    }

    std::unique_ptr<FocusedEditor> window;
    X11Display display;
};
} // namespace

TEST_P (RingedEditor, TabRingsEachControlInTurnAndAClickLeavesNone)
{
    const auto scale = GetParam();
    const auto percent = std::to_string ((int) std::lround (scale * 100.0f));
    const auto minimumWidth = (int) (2.0f * scale);

    // The window takes the focus as when a user clicks into it: no ring yet, and the window
    // shows exactly the picture the snapshot tool draws, once it has drawn itself.
    const auto plain = plainWindow();
    ASSERT_GT (plain.width, 0) << "without a ring the window is not its snapshot at " << percent << "%";
    EXPECT_EQ (window->focusedTitle(), "Mod Rate");

    // Tab goes round every control and back to the first; Shift+Tab back one.
    const auto count = (int) std::size (stops);

    for (int i = 1; i <= count + 1; ++i)
    {
        const auto& stop = stops[i % count];
        EXPECT_TRUE (window->press (juce::KeyPress::tabKey));
        ASSERT_EQ (window->focusedTitle(), stop.title);

        const auto found = waitForRing (plain, stop);
        EXPECT_EQ (found.outside, 0) << "after Tab to " << stop.title << ": " << found.describe();
        EXPECT_TRUE (found.surrounds (minimumWidth)) << "after Tab to " << stop.title << " the ring is not at least "
                                                     << minimumWidth << " pixels wide all round: " << found.describe();

        for (const auto& side : { found.left, found.right, found.top, found.bottom })
            EXPECT_GE (side.worstContrast, 3.0) << "around " << stop.title << ": " << found.describe();

        if (std::string (stop.title) == "Depth" && i < count)
            keep (shown(), "focus-ring-" + percent);
    }

    EXPECT_TRUE (window->press (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier));
    ASSERT_EQ (window->focusedTitle(), "Mod Rate");
    EXPECT_EQ (waitForRing (plain, stops[0]).outside, 0);

    // A click on Sine, which is on already, moves the focus there by the mouse and changes
    // nothing else: no ring anywhere, every pixel as before the keyboard was used.
    const auto sine = juce::Point<float> (142.0f, 360.0f) * scale; // the peer's pixels
    const auto time = (juce::int64) juce::Time::getMillisecondCounter();
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    const auto pressure = juce::MouseInputSource::defaultPressure, orientation = juce::MouseInputSource::defaultOrientation;
    window->peer->handleMouseEvent (mouse, sine, juce::ModifierKeys::leftButtonModifier, pressure, orientation, time);
    window->peer->handleMouseEvent (mouse, sine, {}, pressure, orientation, time + 50);
    deliverPendingMessages();
    ASSERT_EQ (window->focusedTitle(), "Sine");

    X11Capture afterClick;
    const auto cleared = FocusedEditor::waitFor ([&] {
        afterClick = shown();
        return afterClick.width == plain.width && afterClick.height == plain.height
            && std::equal (afterClick.pixels.begin(), afterClick.pixels.end(), plain.pixels.begin(), [] (auto a, auto b) { return ! differ (a, b); });
    });
    EXPECT_TRUE (cleared) << "after a click the window still differs from the window without a ring";
}

TEST_P (RingedEditor, TheMenuWorkedByKeysKeepsItsRing)
{
    const auto plain = plainWindow();
    ASSERT_GT (plain.width, 0) << "without a ring the window is not its snapshot";
    const auto& menuStop = stops[5];
    window->focus (child::tempoScaleBox);

    // Return opens the list; Down and Return choose the next item; the focus comes back to
    // the menu from the list's window, ringed, since the keyboard did it all.
    auto& menu = window->control<juce::ComboBox> (child::tempoScaleBox);
    EXPECT_TRUE (window->press (juce::KeyPress::returnKey));
    ASSERT_TRUE (FocusedEditor::waitFor ([&] { return menu.isPopupActive(); })) << "the menu did not open";
    window->press (juce::KeyPress::downKey);
    window->press (juce::KeyPress::returnKey);
    ASSERT_TRUE (FocusedEditor::waitFor ([&] { return ! menu.isPopupActive(); })) << "the menu did not close";
    ASSERT_TRUE (window->takeSystemFocus());
    ASSERT_EQ (window->focusedTitle(), menuStop.title);
    EXPECT_EQ (menu.getText(), "Whole");

    // The menu's new text lies inside the area its ring may draw in.
    const auto found = waitForRing (plain, menuStop);
    EXPECT_EQ (found.outside, 0) << found.describe();
    EXPECT_TRUE (found.surrounds ((int) (2.0f * GetParam()))) << found.describe();
}

INSTANTIATE_TEST_SUITE_P (Scales, RingedEditor, ::testing::Values (1.0f, 2.0f),
                          [] (const auto& scaleInfo) { return std::to_string ((int) std::lround (scaleInfo.param * 100.0f)) + "Percent"; });

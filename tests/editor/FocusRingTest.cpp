// The keyboard focus ring as a sighted keyboard user sees it: keys delivered through the
// window's peer, and the window's pixels read back from the display, at 100% and at 200%.

#include "FocusRingSearch.h"
#include "FocusedEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

using namespace vesmire::test;

namespace
{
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

// The "Vesmire" logo's wave, on the background left of Low Cut.
const juce::Point<float> logo { 43.0f, 195.0f };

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

    std::string percent() const { return std::to_string ((int) std::lround (GetParam() * 100.0f)) + "%"; }

    int minimumWidth() const { return (int) (2.0f * GetParam()); }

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
        RingFound found;
        FocusedEditor::waitFor ([&] {
            const auto now = shown();

            if (now.width != plain.width || now.height != plain.height)
                return false;

            found = RingSearch (now, plain, stop, GetParam()).find();
            return found.shows (minimumWidth());
        });
        return found;
    }

    /** Whether the window comes to show exactly what it shows with no ring. */
    bool showsNoRing (const X11Capture& plain)
    {
        return FocusedEditor::waitFor ([&] { return samePicture (shown(), plain); });
    }

    /** No control has the focus: the window holds it, shows no ring, and a key that would
        change a control changes nothing. */
    void expectNoControlFocused (const X11Capture& plain, const std::string& when)
    {
        EXPECT_TRUE (window->windowHoldsFocus()) << when << " the focus is on " << window->focusedTitle();
        EXPECT_TRUE (showsNoRing (plain)) << when << " the window does not show as it does with no ring";

        WriteLog log (*window->processor, { "modRate", "depth", "blend", "lowCut", "volume", "tempoScale", "sine", "triangle" });

        for (const auto key : { juce::KeyPress::upKey, juce::KeyPress::pageDownKey, juce::KeyPress::spaceKey })
            window->press (key);

        EXPECT_TRUE (log.events.empty()) << when << " a key changed " << log.events.front();
        EXPECT_TRUE (window->windowHoldsFocus()) << when << ", after the keys, the focus is on " << window->focusedTitle();
        EXPECT_TRUE (showsNoRing (plain)) << when << " a key made something show";
    }

    /** Presses Tab round every control and on to the first again: each must take the focus
        in turn and show the ring around it and nothing else. Prints the stops as the window
        showed them. */
    void walkTabCycle (const X11Capture& plain, const std::string& from)
    {
        std::string walked;
        const auto count = (int) std::size (stops);

        for (int i = 0; i <= count; ++i)
        {
            const auto& expected = stops[i % count];
            EXPECT_TRUE (window->press (juce::KeyPress::tabKey));
            const auto title = window->focusedTitle().toStdString();
            const auto* stop = std::find_if (std::begin (stops), std::end (stops), [&] (const Stop& s) { return s.name == title; });
            const auto found = stop != std::end (stops) ? waitForRing (plain, *stop) : RingFound {};
            walked += (i == 0 ? "" : ", ") + title + (found.ringed (minimumWidth()) ? " (ring)" : " (no ring)") + (found.outside > 0 ? " and other changes" : "");

            EXPECT_EQ (title, expected.name) << "Tab " << i + 1 << " from " << from;
            EXPECT_TRUE (found.shows (minimumWidth())) << "after Tab to " << title << " from " << from << ", the ring is not at least " << minimumWidth()
                                 << " pixels wide all round at 3:1, or something else changed: " << found.describe();

            if (title == "Depth" && i < count)
                keep (shown(), "focus-ring-" + std::to_string ((int) std::lround (GetParam() * 100.0f)));
        }

        std::cout << "Tab cycle at " << percent() << " from " << from << ": " << walked << "\n";
    }

    std::unique_ptr<FocusedEditor> window;
    X11Display display;
};
} // namespace

TEST_P (RingedEditor, FromAFreshWindowTabRingsEveryControlInTurn)
{
    // The window takes the focus as when a user clicks into it: no control has it yet, and the
    // window shows exactly the picture the snapshot tool draws, once it has drawn itself.
    const auto plain = plainWindow();
    ASSERT_GT (plain.width, 0) << "without a ring the window is not its snapshot at " << percent();
    expectNoControlFocused (plain, "in a fresh window");

    // Tab goes to the first control, round every control and back to the first; Shift+Tab
    // back one, to the last.
    walkTabCycle (plain, "a fresh window");
    EXPECT_TRUE (window->press (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier));
    ASSERT_EQ (window->focusedTitle(), "Triangle");
    EXPECT_TRUE (waitForRing (plain, stops[7]).shows (minimumWidth()));

    // A click on Sine, which is on already, moves the focus there by the mouse and changes
    // nothing else: no ring anywhere, every pixel as before the keyboard was used.
    window->click ({ 142.0f, 360.0f });
    ASSERT_EQ (window->focusedTitle(), "Sine");
    EXPECT_TRUE (showsNoRing (plain)) << "after a click the window still differs from the window without a ring";
}

TEST_P (RingedEditor, AfterAClickOnTheBackgroundNoControlHasTheFocusAndTabStartsAgain)
{
    const auto plain = plainWindow();
    ASSERT_GT (plain.width, 0) << "without a ring the window is not its snapshot at " << percent();

    // From the middle of the cycle, with the ring showing, a click on the logo.
    for (int i = 0; i < 3; ++i)
        window->press (juce::KeyPress::tabKey);

    ASSERT_EQ (window->focusedTitle(), "Blend");
    window->click (logo);
    expectNoControlFocused (plain, "after a click on the logo");
    walkTabCycle (plain, "a click on the logo");

    // The same with the focus on a control the mouse gave it.
    window->click ({ 142.0f, 360.0f });
    ASSERT_EQ (window->focusedTitle(), "Sine");
    window->click (logo);
    expectNoControlFocused (plain, "after a click on Sine, then on the logo");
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
    ASSERT_EQ (window->focusedTitle().toStdString(), menuStop.name);
    EXPECT_EQ (menu.getText(), "Whole");

    // The menu's new text lies inside the area its ring may draw in.
    const auto found = waitForRing (plain, menuStop);
    EXPECT_TRUE (found.shows (minimumWidth())) << found.describe();
}

INSTANTIATE_TEST_SUITE_P (Scales, RingedEditor, ::testing::Values (1.0f, 2.0f),
                          [] (const auto& scaleInfo) { return std::to_string ((int) std::lround (scaleInfo.param * 100.0f)) + "Percent"; });

// The Standalone app's keyboard focus as a sighted keyboard user meets it: the built app
// started with a home of its own (so its input starts muted and its bar shows), keys and a
// click through the X server's input, and the ring read back from the screen at every stop.

#include "RunningApp.h"
#include "editor/EditorHarness.h"
#include "editor/FocusRingSearch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

using namespace vesmire::test;

namespace
{
// X keysyms.
constexpr unsigned long tabKey = 0xff09, upKey = 0xff52, pageDownKey = 0xff56, spaceKey = 0x20;

constexpr int editorWidth = 450, editorHeight = 375;

/** The plug-in window's picture, as the snapshot tool draws it. */
X11Capture editorPicture()
{
    OpenEditor editor;
    editor.open();
    const auto drawn = editor.snapshot();
    X11Capture picture;
    picture.width = drawn.getWidth();
    picture.height = drawn.getHeight();

    for (int y = 0; y < drawn.getHeight(); ++y)
        for (int x = 0; x < drawn.getWidth(); ++x)
            picture.pixels.push_back (drawn.getPixelAt (x, y).getARGB() & 0xffffff);

    return picture;
}

/** Where the plug-in window's picture lies in the app's window, pixel for pixel; x is -1 if nowhere. */
juce::Point<int> findEditor (const X11Capture& shown, const X11Capture& editor)
{
    const auto matchesAt = [&] (int left, int top) {
        for (int y = 0; y < editor.height; ++y)
            for (int x = 0; x < editor.width; ++x)
                if (differ (shown.at (left + x, top + y), editor.at (x, y)))
                    return false;

        return true;
    };

    for (int top = 0; top + editor.height <= shown.height; ++top)
        for (int left = 0; left + editor.width <= shown.width; ++left)
            if (! differ (shown.at (left, top + 160), editor.at (0, 160)) && matchesAt (left, top))
                return { left, top };

    return { -1, -1 };
}


class StandaloneFocus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* program = std::getenv ("VESMIRE_STANDALONE_APP");
        const auto* work = std::getenv ("VESMIRE_TEST_WORK_DIR");
        ASSERT_TRUE (program != nullptr && work != nullptr) << "VESMIRE_STANDALONE_APP and VESMIRE_TEST_WORK_DIR name the app and a folder for it";

        const auto home = juce::File (work).getChildFile ("home");
        home.deleteRecursively();
        ASSERT_TRUE (home.createDirectory());
        app = std::make_unique<RunningApp> (program, home.getFullPathName().toStdString(), juce::File (work).getChildFile ("app.log").getFullPathName().toStdString());
        ASSERT_NE (app->waitForWindow(), 0u) << "the app's window never showed with the keyboard's focus";
        app->movePointerAway();

        // The window once it has drawn itself and settled: the plug-in window's picture in it,
        // and nothing changing for half a second (its title bar shows it active a moment after
        // it has the keyboard's focus).
        const auto editor = editorPicture();
        X11Capture last;
        auto since = std::chrono::steady_clock::now();
        const auto settled = waitFor ([&] {
            const auto now = app->capture();

            if (now.width == 0 || ! samePicture (now, last))
                since = std::chrono::steady_clock::now();

            last = now;
            return std::chrono::steady_clock::now() - since >= std::chrono::milliseconds (500) && (where = findEditor (now, editor)).x >= 0;
        });
        ASSERT_TRUE (settled) << "the app's window never showed the plug-in window's picture";
        plain = last;
        stops = stopsOfTheApp();

        // Kept beside what a failing stop showed, to compare.
        plain.writePpm (std::string (work) + "/plain.ppm");
    }

    /** Waits for what the screen shows to come right, waking the app now and then (RunningApp::wake). */
    template <typename Done>
    bool waitFor (Done&& done, std::chrono::seconds limit = std::chrono::seconds (20))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;

        for (int polls = 1; ! done(); ++polls)
        {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (20));

            if (polls % 10 == 0)
                app->wake();
        }

        return true;
    }

    /** The Tab stops in order, in the app window's pixels: the plug-in window's controls, then
        the app's own two buttons, placed by the framework's window: "Options" at (8, 6), 60 x 18, in
        its title bar; "Settings..." 70 x 20 at the right end of the bar below it, 5 in, which
        is 30 high and lies right above the plug-in window. */
    std::vector<Stop> stopsOfTheApp() const
    {
        const auto inEditor = [this] (const char* name, Area around, float middleX, float middleY) {
            return Stop { name, { around.x + where.x, around.y + where.y, around.w, around.h }, middleX + (float) where.x, middleY + (float) where.y };
        };
        // A button's ring lies just outside it.
        const auto button = [] (const char* name, Area bounds) {
            return Stop { name, { bounds.x - 4, bounds.y - 4, bounds.w + 8, bounds.h + 8 }, (float) bounds.x + (float) bounds.w / 2.0f, (float) bounds.y + (float) bounds.h / 2.0f };
        };

        return {
            inEditor ("Mod Rate", { 5, 10, 140, 127 }, 75.0f, 72.5f),
            inEditor ("Depth", { 155, 10, 140, 127 }, 225.0f, 72.5f),
            inEditor ("Blend", { 305, 10, 140, 127 }, 375.0f, 72.5f),
            inEditor ("Low Cut", { 80, 150, 140, 127 }, 150.0f, 212.5f),
            inEditor ("Volume", { 230, 150, 140, 127 }, 300.0f, 212.5f),
            inEditor ("Tempo Scale", { 125, 310, 310, 40 }, 280.0f, 330.0f),
            inEditor ("Sine", { 125, 345, 100, 30 }, 155.0f, 360.0f),
            inEditor ("Triangle", { 220, 345, 160, 30 }, 265.0f, 360.0f),
            button ("Options", { 8, 6, 60, 18 }),
            button ("Settings...", { where.x + editorWidth - 5 - 70, where.y - 30 + 5, 70, 20 }),
        };
    }

    /** Where the ring shows now, or "no ring" (with what changed, if anything). */
    std::string ringShown (const X11Capture& now) const
    {
        for (const auto& stop : stops)
            if (const auto found = RingSearch (now, plain, stop, 1.0f).find(); found.ringed (2))
                return stop.name + " (ring)" + (found.outside > 0 ? " and other changes" : "");

        const auto changed = RingSearch (now, plain, stops.front(), 1.0f).find().changed;
        return changed == 0 ? "no ring" : "no ring (" + std::to_string (changed) + " pixels changed)";
    }

    /** Presses Tab round the whole cycle and on to the first stop again; each stop must show
        its ring and nothing else change. Prints the stops as the screen showed them. */
    void walkTabCycle (const std::string& from)
    {
        std::string walked;

        for (size_t i = 0; i <= stops.size(); ++i)
        {
            const auto& stop = stops[i % stops.size()];
            app->press (tabKey);
            X11Capture now;
            RingFound found;
            const auto ringed = waitFor ([&] {
                now = app->capture();
                found = now.width == plain.width && now.height == plain.height ? RingSearch (now, plain, stop, 1.0f).find() : RingFound {};
                return found.shows (2);
            });
            walked += (i == 0 ? "" : ", ") + (ringed ? stop.name + " (ring)" : "expected " + stop.name + ": " + ringShown (now));
            EXPECT_TRUE (ringed) << "Tab " << i + 1 << " from " << from << " should ring " << stop.name << ": " << found.describe();

            if (! ringed)
                now.writePpm (std::string (std::getenv ("VESMIRE_TEST_WORK_DIR")) + "/tab-" + std::to_string (i + 1) + ".ppm");
        }

        std::cout << "Standalone Tab cycle from " << from << ": " << walked << "\n";
    }

    /** Keys that would change a control, if one had the focus. What they did shows at the first
        stop that follows: a changed value box lies outside a knob's ring. */
    void pressKeysThatChangeControls()
    {
        for (const auto key : { upKey, pageDownKey, spaceKey })
            app->press (key);
    }

    std::unique_ptr<RunningApp> app;
    X11Capture plain;
    juce::Point<int> where;
    std::vector<Stop> stops;
};
} // namespace

TEST_F (StandaloneFocus, TabRingsEveryStopFromAFreshWindowAndAfterAClickOnTheBackground)
{
    // The window as it opens: the focus in the window, on no control, no ring anywhere; the
    // first Tab goes to Rate, and every stop shows where it is, the app's own buttons too.
    pressKeysThatChangeControls();
    walkTabCycle ("a fresh window");

    // A click on the "Vesmire" logo takes the ring away and the focus off the control.
    ASSERT_TRUE (app->click (where.x + 43, where.y + 195)) << "the pointer never reached the logo";
    EXPECT_TRUE (waitFor ([&] { return samePicture (app->capture(), plain); })) << "after a click on the logo the window still shows a ring";
    pressKeysThatChangeControls();
    walkTabCycle ("a click on the logo");

    // So does a click on the title bar, the app's own background, with the ring on Rate.
    ASSERT_TRUE (app->click (plain.width / 2, 13)) << "the pointer never reached the title bar";
    EXPECT_TRUE (waitFor ([&] { return samePicture (app->capture(), plain); })) << "after a click on the title bar the window still shows a ring";
    pressKeysThatChangeControls();
    app->press (tabKey);
    RingFound found;
    EXPECT_TRUE (waitFor ([&] { return (found = RingSearch (app->capture(), plain, stops.front(), 1.0f).find()).shows (2); }))
        << "after a click on the title bar and keys, Tab should ring Rate and change nothing else: " << found.describe();
}

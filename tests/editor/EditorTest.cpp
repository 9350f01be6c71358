/*
 * Tests the editor window from outside: its layout, its background pictures, the traffic between
 * controls and parameters in both directions, and the pixels it draws. A typical test makes an
 * OpenEditor, calls open(), acts on a control or a parameter, delivers the pending messages, then
 * reads back the control, the parameter, a snapshot or a WriteLog. Delivery comes before the
 * reading because clicks and menu choices arrive through the message queue. The tables at the top
 * hold the expected layout and the pictures with their scales. The last two tests process audio on
 * a second thread while the window lives on the test's own.
 */
#include "EditorHarness.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>

using namespace vesmire::test;

namespace
{
// What one control should be. The kind decides which JUCE class the control is cast to and which
// further checks it gets.
struct ChildRow
{
    // One of "label", "knob", "switch" or "menu"; the layout test handles whatever is not one of
    // the first three as the menu.
    const char* kind;
    // In window coordinates, even for the switches, which have a parent of their own inside the
    // window.
    int x, y, w, h;
    const char* text; // label text, button text or knob suffix
};

// Row i describes the control at child index i, so the order here must match the child::
// constants. A caption comes directly before its knob and shares its top left corner.
const ChildRow childRows[] = {
    { "label", 5, 10, 140, 125, "Rate" },
    { "knob", 5, 10, 140, 140, " Hz" },
    { "label", 155, 10, 140, 125, "Depth" },
    { "knob", 155, 10, 140, 140, " usec" },
    { "label", 305, 10, 140, 125, "Blend" },
    { "knob", 305, 10, 140, 140, " %" },
    { "label", 80, 150, 140, 125, "Low Cut" },
    { "knob", 80, 150, 140, 140, " Hz" },
    { "label", 230, 150, 140, 125, "Volume" },
    { "knob", 230, 150, 140, 140, " dB" },
    { "menu", 130, 315, 300, 30, "" },
    { "label", 0, 315, 130, 30, "Tempo Scale" },
    { "label", 0, 345, 130, 30, "LFO Type" },
    { "switch", 130, 345, 150, 30, "Sine" },
    { "switch", 225, 345, 150, 30, "Triangle" },
};

// Alpha counts too: a fully transparent pixel, 0x00000000, does not pass.
bool isOpaqueBlack (juce::Colour c) { return c.getARGB() == 0xff000000; }

/** A pixel as it shows over the window's black: its colour weighed by its alpha, 0 to 255. */
juce::Colour overBlack (juce::Colour c)
{
    // Red 200 at alpha 128 gives 200 * 128 / 255, about 100. With alpha 0 the result is opaque
    // black whatever colour the pixel holds.
    return juce::Colour::fromFloatRGBA (c.getFloatRed() * c.getFloatAlpha(), c.getFloatGreen() * c.getFloatAlpha(), c.getFloatBlue() * c.getFloatAlpha(), 1.0f);
}

// One embedded background picture, still encoded, with the window scale it is made for.
struct Picture
{
    const char* name;
    const char* bytes;
    int size;
    float scale;

    // The cache hands back an already decoded image when it still has one, so repeated calls are
    // cheap. Bytes that cannot be decoded give an invalid image, hence the isValid() checks in the
    // tests.
    juce::Image decode() const { return juce::ImageCache::getFromMemory (bytes, size); }
};

// The window-sized picture must stay first: the scale test takes entry 0 as its reference and
// compares entries 1 to 3 with it.
const Picture pictures[] = {
    { "bg3.png", BinaryData::bg3_png, BinaryData::bg3_pngSize, 1.0f },
    { "bg3_1_5x.png", BinaryData::bg3_1_5x_png, BinaryData::bg3_1_5x_pngSize, 1.5f },
    { "bg3_1_75x.png", BinaryData::bg3_1_75x_png, BinaryData::bg3_1_75x_pngSize, 1.75f },
    { "bg3_2x.png", BinaryData::bg3_2x_png, BinaryData::bg3_2x_pngSize, 2.0f },
};

/** The mean over black of a square of pixels. */
std::array<float, 3> blockMean (const juce::Image& image, int x, int y, int side)
{
    // Red, green and blue in levels from 0 to 255, not fractions. The square has to lie inside the
    // image, since JUCE reads pixels beyond the edge as transparent and they would pull the mean
    // towards black.
    std::array<float, 3> sum {};

    for (int dy = 0; dy < side; ++dy)
    {
        for (int dx = 0; dx < side; ++dx)
        {
            const auto c = overBlack (image.getPixelAt (x + dx, y + dy));
            sum[0] += c.getRed();
            sum[1] += c.getGreen();
            sum[2] += c.getBlue();
        }
    }

    for (auto& channel : sum)
        channel /= (float) (side * side);

    return sum;
}
} // namespace

// Walks childRows and the window's controls side by side, checking place and visibility for all
// and then the properties that belong to the row's kind.
TEST (Editor, FixedSizeWindowWithControlsInPlace)
{
    OpenEditor window;
    auto& editor = window.open();
    EXPECT_EQ (editor.getWidth(), 450);
    EXPECT_EQ (editor.getHeight(), 375);
    EXPECT_FALSE (editor.isResizable());
    // Fatal on a mismatch, because the loop below uses the same index for the controls and the
    // table.
    ASSERT_EQ (window.controls().size(), (size_t) child::count);
    // The switches sit in a group of their own; everything else is the window's child.
    EXPECT_EQ (editor.getNumChildComponents(), child::count - 1);
    // Of fifteen controls, thirteen are direct children and the group makes fourteen, which is
    // count - 1. The shared parent matters beyond layout: JUCE applies a radio group id only among
    // buttons with the same parent.
    EXPECT_EQ (window.child (child::sineButton).getParentComponent(), window.child (child::triangleButton).getParentComponent());

    // Captions are expected in the look and feel's slider thumb colour, looked up here rather than
    // written as a number.
    const auto thumb = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::Slider::thumbColourId);

    for (int i = 0; i < child::count; ++i)
    {
        const auto& row = childRows[i];
        auto& c = window.child (i);
        EXPECT_EQ (window.boundsInWindow (i), juce::Rectangle<int> (row.x, row.y, row.w, row.h)) << i;
        EXPECT_TRUE (c.isVisible()) << i;

        // Wrapped in std::string so that the characters are compared; == on two const char* would
        // compare addresses.
        if (std::string (row.kind) == "label")
        {
            auto& label = window.control<juce::Label> (i);
            EXPECT_EQ (label.getText(), row.text);

            // Only the knob captions come before the menu in the table. The two row labels after
            // it, "Tempo Scale" and "LFO Type", are not held to centring or colour.
            if (i < child::tempoScaleBox)
            {
                EXPECT_EQ (label.getJustificationType(), juce::Justification::centred) << row.text;
                EXPECT_EQ (label.findColour (juce::Label::textColourId), thumb) << row.text;
            }
        }
        else if (std::string (row.kind) == "knob")
        {
            auto& knob = window.control<juce::Slider> (i);
            EXPECT_EQ (knob.getSliderStyle(), juce::Slider::Rotary);
            EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
            EXPECT_EQ (knob.getTextBoxWidth(), 70);
            EXPECT_EQ (knob.getTextBoxHeight(), 15);
            EXPECT_TRUE (knob.isTextBoxEditable());
            EXPECT_EQ (knob.getTextValueSuffix(), row.text);
        }
        else if (std::string (row.kind) == "switch")
        {
            auto& button = window.control<juce::ToggleButton> (i);
            EXPECT_EQ (button.getButtonText(), row.text);
            EXPECT_EQ (button.getRadioGroupId(), 1);
        }
        else
        {
            EXPECT_NE (dynamic_cast<juce::ComboBox*> (&c), nullptr);
        }
    }
}

TEST (Editor, BackgroundPictureHasItsDialsUnderTheKnobs)
{
    // The picture is drawn by a script from its own list of knob positions.
    juce::String line;

    // The script's whole list has to stand on one line that begins exactly like this; if several
    // lines do, the last one counts.
    for (const auto& scriptLine : juce::StringArray::fromLines (juce::File (VESMIRE_BACKGROUND_SCRIPT).loadFileAsString()))
        if (scriptLine.startsWith ("KNOBS = ["))
            line = scriptLine;

    ASSERT_TRUE (line.isNotEmpty()) << "no knob list in " << VESMIRE_BACKGROUND_SCRIPT;

    juce::StringArray numbers;
    // "KNOBS = [(5, 10), (155, 10)]" becomes 5, 10, 155, 10. Neighbouring separators, as in "),
    // (", leave empty tokens between them, which the next line removes.
    numbers.addTokens (line.fromFirstOccurrenceOf ("[", false, false).upToLastOccurrenceOf ("]", false, false), "(), ", "");
    numbers.removeEmptyStrings();

    OpenEditor window;
    window.open();
    const int knobs[] = { child::rateSlider, child::depthSlider, child::blendSlider, child::lowCutSlider, child::volumeSlider };
    // Two numbers per knob, so ten for the five, paired in the order of this array. A wrong total
    // stops the test before the loop indexes numbers in pairs.
    ASSERT_EQ (numbers.size(), 2 * (int) std::size (knobs)) << line;

    for (int k = 0; k < (int) std::size (knobs); ++k)
        EXPECT_EQ (window.boundsInWindow (knobs[k]).getPosition(), juce::Point<int> (numbers[2 * k].getIntValue(), numbers[2 * k + 1].getIntValue())) << k;
}

TEST (BackgroundPictures, LargerOnesAreTheSameDrawingAtTheirScale)
{
    // The reference for the whole test, so the constants 450 and 310 below are confirmed on it
    // first.
    const auto window = pictures[0].decode();
    ASSERT_TRUE (window.isValid());
    ASSERT_EQ (window.getWidth(), 450);
    ASSERT_EQ (window.getHeight(), 310);

    // Every block of the window-sized picture against the same area of a larger one: two by
    // two pixels against three by three at 1.5 times and four by four at twice, four by four
    // against seven by seven at 1.75 times. A picture drawn from other code, or shifted by a
    // pixel, differs by 5 levels on average; the same drawing by 0.3.
    for (const auto& picture : { pictures[1], pictures[2], pictures[3] })
    {
        const auto larger = picture.decode();
        ASSERT_TRUE (larger.isValid()) << picture.name;
        // The window's size at that scale, rounded up to whole pixels.
        ASSERT_EQ (larger.getWidth(), (int) std::ceil (450 * picture.scale)) << picture.name;
        // At 1.75 times, 310 gives 542.5 and so 543 rows, and 450 gives 787.5 and so 788 columns.
        ASSERT_EQ (larger.getHeight(), (int) std::ceil (310 * picture.scale)) << picture.name;

        // Picks the smallest block whose scaled side is a whole number of pixels: 2 * 1.5 = 3 is
        // whole, so 2 will do, but 2 * 1.75 = 3.5 is not, so 4 is used and gives 7. Otherwise the
        // two squares would not cover the same area.
        const auto block = std::round (2 * picture.scale) == 2 * picture.scale ? 2 : 4;
        const auto side = (int) ((float) block * picture.scale);
        double total = 0.0;
        int count = 0;

        // Blocks that would cross the edge are left out. With blocks of 4 the last row of blocks
        // starts at 304, so rows 308 and 309 go unchecked, and likewise columns 448 and 449.
        for (int y = 0; y + block <= 310; y += block)
        {
            for (int x = 0; x + block <= 450; x += block)
            {
                const auto small = blockMean (window, x, y, block);
                // x and y are multiples of block, so their scaled positions are whole as well: x =
                // 4 at 1.75 lands on 7, where the previous square of 7 ended.
                const auto large = blockMean (larger, (int) ((float) x * picture.scale), (int) ((float) y * picture.scale), side);

                for (int c = 0; c < 3; ++c)
                    total += std::abs (small[(size_t) c] - large[(size_t) c]);

                // Counts channels, not blocks, so total / count is the mean difference in levels
                // per colour channel.
                count += 3;
            }
        }

        EXPECT_LT (total / count, 1.0) << picture.name << " is not the same drawing as bg3.png";
    }
}

// Takes a snapshot at the scale of each picture and demands exact equality, so a picture stretched
// from another size would fail.
TEST (Editor, DrawnAboveHundredPercentShowsThePictureMadeForThatScale)
{
    OpenEditor window;
    window.open();

    for (const auto& picture : pictures)
    {
        const auto image = window.snapshot (picture.scale);
        const auto source = picture.decode();
        // The loops cover x 20 to 70 and y 174 to 274 in window units. At 1.75 that is pixels 35
        // to 121 across and 304 to 478 down. The same x and y index both images because the
        // picture starts at the window's top left corner.
        const auto s = picture.scale;

        // The logo, where no control draws: the picture's own pixels, none resampled.
        for (int y = (int) (174 * s); y < (int) (274 * s); ++y)
            for (int x = (int) (20 * s); x < (int) (70 * s); ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getARGB(), overBlack (source.getPixelAt (x, y)).getARGB())
                    << x << "," << y << " at " << s << "x";
    }
}

TEST (Editor, DefaultsShowRateKnobAndSine)
{
    OpenEditor window;
    window.open();
    EXPECT_EQ (window.control<juce::ComboBox> (child::tempoScaleBox).getText(), "Rate Knob");
    EXPECT_TRUE (window.control<juce::ToggleButton> (child::sineButton).getToggleState());
    EXPECT_FALSE (window.control<juce::ToggleButton> (child::triangleButton).getToggleState());
}

TEST (Editor, TempoMenuListsFourteenNoteValuesAndFollowsTheParameter)
{
    OpenEditor window;
    window.open();
    auto& menu = window.control<juce::ComboBox> (child::tempoScaleBox);
    const char* const items[] = { "Rate Knob", "Whole", "Half", "Quarter", "Eighth", "Sixteenth", "Dotted Half", "Dotted Quarter", "Dotted Eighth", "Dotted Sixteenth", "Half Triplet", "Quarter Triplet", "Eighth Triplet", "Sixteenth Triplet" };
    ASSERT_EQ (menu.getNumItems(), 14);

    // Ids run from 1, since JUCE keeps 0 for "nothing selected"; item 0, "Rate Knob", therefore
    // has id 1.
    for (int i = 0; i < 14; ++i)
    {
        EXPECT_EQ (menu.getItemText (i), items[i]);
        EXPECT_EQ (menu.getItemId (i), i + 1);
    }

    for (int id = 1; id <= 14; ++id)
    {
        // The first pass selects what is already selected and so confirms the starting value of 1;
        // the later ones are real changes.
        menu.setSelectedId (id);
        deliverPendingMessages();
        EXPECT_EQ (getParameter (*window.processor, "tempoScale"), (float) id) << id;
    }

    // The loop left the parameter at 14. Going to 1 first makes the step to 14 a change that the
    // menu has to follow.
    setParameter (*window.processor, "tempoScale", 1.0f);
    setParameter (*window.processor, "tempoScale", 14.0f);
    EXPECT_EQ (menu.getText(), "Sixteenth Triplet");
}

TEST (Editor, ClickingTheOtherShapeWritesOffThenOnAsTwoGestures)
{
    OpenEditor window;
    window.open();
    auto& triangle = window.control<juce::ToggleButton> (child::triangleButton);
    auto& sine = window.control<juce::ToggleButton> (child::sineButton);

    // Attached after open(), so the log holds only what the clicks write.
    WriteLog log (*window.processor, { "sine", "triangle" });
    triangle.triggerClick();
    deliverPendingMessages();

    EXPECT_TRUE (triangle.getToggleState());
    EXPECT_FALSE (sine.getToggleState());
    // The old shape goes off before the new one comes on, and each write has its own begin and
    // end, so a host sees two complete gestures that do not overlap.
    EXPECT_EQ (log.events, (std::vector<std::string> { "begin sine", "sine=0", "end sine", "begin triangle", "triangle=1", "end triangle" }));

    // Clicking the shape that is already on must neither turn it off nor write anything.
    log.events.clear();
    triangle.triggerClick();
    deliverPendingMessages();
    EXPECT_TRUE (triangle.getToggleState());
    EXPECT_TRUE (log.events.empty());
}

TEST (Editor, OpeningWithBothShapesOnKeepsTriangleAndWritesSineOff)
{
    OpenEditor window;
    // Sine is on by default, so this alone puts both shapes on. It comes before the log is
    // attached, which keeps the test's own write out of the expected events.
    setParameter (*window.processor, "triangle", 1.0f);
    WriteLog log (*window.processor, { "sine", "triangle" });
    window.open();

    EXPECT_TRUE (window.control<juce::ToggleButton> (child::triangleButton).getToggleState());
    EXPECT_FALSE (window.control<juce::ToggleButton> (child::sineButton).getToggleState());
    EXPECT_EQ (log.events, (std::vector<std::string> { "begin sine", "sine=0", "end sine" }));
}

TEST (Editor, OpeningWithBothShapesOffWritesNothing)
{
    OpenEditor window;
    // Triangle is off by default, so now neither shape is on. The window shows that state as it is
    // instead of choosing one.
    setParameter (*window.processor, "sine", 0.0f);
    WriteLog log (*window.processor, { "sine", "triangle" });
    window.open();

    EXPECT_FALSE (window.control<juce::ToggleButton> (child::triangleButton).getToggleState());
    EXPECT_FALSE (window.control<juce::ToggleButton> (child::sineButton).getToggleState());
    EXPECT_TRUE (log.events.empty());
}

TEST (Editor, HostTurningOneShapeOnTurnsTheOtherOff)
{
    OpenEditor window;
    window.open();
    auto& triangle = window.control<juce::ToggleButton> (child::triangleButton);
    auto& sine = window.control<juce::ToggleButton> (child::sineButton);

    WriteLog log (*window.processor, { "sine", "triangle" });
    setParameter (*window.processor, "triangle", 1.0f);
    deliverPendingMessages();
    EXPECT_TRUE (triangle.getToggleState());
    EXPECT_FALSE (sine.getToggleState());
    // The first event is the host's own write, with no gesture around it. The window's answer,
    // turning the other shape off, is a gesture of its own and comes afterwards.
    EXPECT_EQ (log.events, (std::vector<std::string> { "triangle=1", "begin sine", "sine=0", "end sine" }));

    log.events.clear();
    // The same exchange the other way round, starting from the state the first half left.
    setParameter (*window.processor, "sine", 1.0f);
    deliverPendingMessages();
    EXPECT_TRUE (sine.getToggleState());
    EXPECT_FALSE (triangle.getToggleState());
    EXPECT_EQ (log.events, (std::vector<std::string> { "sine=1", "begin triangle", "triangle=0", "end triangle" }));
}

TEST (Editor, ValueBoxesShowTextAndUnitWithoutOutlineAndAcceptTyping)
{
    OpenEditor window;
    window.open();
    const struct
    {
        // Child index, text shown at the default value, parameter id, text to type, and the
        // parameter value expected from it. Blend is typed with its unit, the others without, so
        // both forms are covered.
        int child;
        const char* shown;
        const char* id;
        const char* typed;
        float expected;
    } knobs[] = {
        { child::rateSlider, "0.80 Hz", "modRate", "2.5", 2.5f },
        { child::depthSlider, "600 usec", "depth", "1234", 1234.0f },
        { child::blendSlider, "50.0 %", "blend", "75.5 %", 75.5f },
        { child::lowCutSlider, "20 Hz", "lowCut", "300", 300.0f },
        { child::volumeSlider, "0.00 dB", "volume", "-3.5", -3.5f },
    };

    for (const auto& k : knobs)
    {
        auto& knob = window.control<juce::Slider> (k.child);
        // The slider keeps its value box as a Label among its children, so it is found by type. It
        // stays null if there is none, which the assertion below turns into a failure.
        juce::Label* box = nullptr;

        for (auto* c : knob.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (c))
                box = label;

        ASSERT_NE (box, nullptr) << k.id;
        EXPECT_EQ (box->getText(), k.shown);
        EXPECT_EQ (box->findColour (juce::Label::textColourId).getARGB(), 0xffa1a1b0u) << k.id;
        EXPECT_EQ (box->findColour (juce::Label::outlineColourId).getAlpha(), 0) << k.id;

        box->showEditor();
        ASSERT_NE (box->getCurrentTextEditor(), nullptr) << k.id;
        box->getCurrentTextEditor()->setText (k.typed);
        // The argument false keeps the typed text instead of discarding it, as if the user had
        // finished the entry.
        box->hideEditor (false);
        deliverPendingMessages();
        EXPECT_FLOAT_EQ (getParameter (*window.processor, k.id), k.expected) << k.id;
    }
}

TEST (Editor, ValueBoxesRefuseTextThatIsNoNumber)
{
    OpenEditor window;
    window.open();
    auto& knob = window.control<juce::Slider> (child::depthSlider);
    juce::Label* box = nullptr;

    for (auto* c : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (c))
            box = label;

    ASSERT_NE (box, nullptr);

    // Words that number parsers may accept, an empty box, plain letters, a number too large for a
    // double, and a non-number followed by the right unit.
    for (const auto* typed : { "nan", "inf", "", "abc", "1e999", "nan usec" })
    {
        box->showEditor();
        ASSERT_NE (box->getCurrentTextEditor(), nullptr);
        box->getCurrentTextEditor()->setText (typed);
        box->hideEditor (false);
        deliverPendingMessages();
        EXPECT_EQ (getParameter (*window.processor, "depth"), 600.0f) << typed;
        // The box must also return to the current value's text, so that refused input does not
        // stay on show.
        EXPECT_EQ (box->getText(), "600 usec") << typed;
    }
}

TEST (Editor, BlackStripAndTransparentPictureAreasShowBlack)
{
    OpenEditor window;
    window.open();
    const auto image = window.snapshot();

    // Below the picture, where no control draws.
    const juce::Rectangle<int> uncovered[] = { { 0, 310, 450, 5 }, { 430, 315, 20, 60 }, { 375, 345, 55, 30 } };

    // The first area is the gap between the picture's last row and the menu's top at 315. The
    // second starts where the menu ends, 130 + 300 = 430, and the third where Triangle's bounds
    // end, 225 + 150 = 375.
    for (const auto& area : uncovered)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                ASSERT_TRUE (isOpaqueBlack (image.getPixelAt (x, y))) << x << "," << y;

    // Wherever the picture itself is fully transparent and no control covers it.
    const auto picture = juce::ImageCache::getFromMemory (BinaryData::bg3_png, BinaryData::bg3_pngSize);
    // An invalid image reads as transparent everywhere, so without this the loop would test every
    // pixel of the band for black.
    ASSERT_TRUE (picture.isValid());
    int checked = 0;

    // Only the top ten rows are used, since the first controls start at y = 10.
    for (int y = 0; y < 10; ++y)
    {
        for (int x = 0; x < 450; ++x)
        {
            if (picture.getPixelAt (x, y).getAlpha() == 0)
            {
                EXPECT_TRUE (isOpaqueBlack (image.getPixelAt (x, y))) << x << "," << y;
                ++checked;
            }
        }
    }

    // Without a single transparent pixel the loop above would pass having checked nothing.
    EXPECT_GT (checked, 0) << "the picture has no transparent pixel in its top band";

    // A repaint draws the same pixels again.
    window.editor->repaint();
    const auto again = window.snapshot();

    // Every third pixel in both directions, 150 * 125 = 18750 in all, is compared.
    for (int y = 0; y < 375; y += 3)
        for (int x = 0; x < 450; x += 3)
            ASSERT_EQ (again.getPixelAt (x, y).getARGB(), image.getPixelAt (x, y).getARGB()) << x << "," << y;
}

TEST (Editor, HostOnlyParametersLeaveTheWindowUnchanged)
{
    OpenEditor window;
    window.open();
    // Taken from the same open window as the later snapshot, so the three parameter changes are
    // all that lies between them.
    const auto before = window.snapshot();

    setParameter (*window.processor, "lfoPhase", 10.0f);
    setParameter (*window.processor, "antialiasFrequency", 500.0f);
    setParameter (*window.processor, "crossoverLevel", 90.0f);
    const auto after = window.snapshot();

    for (int y = 0; y < 375; ++y)
        for (int x = 0; x < 450; ++x)
            ASSERT_EQ (after.getPixelAt (x, y).getARGB(), before.getPixelAt (x, y).getARGB()) << x << "," << y;
}

TEST (Editor, OpensAndClosesOnScreenWhileAudioRuns)
{
    auto processor = makeProcessor();
    // Written by this thread and read by the audio thread, so it has to be atomic.
    std::atomic<bool> running { true };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (running)
        {
            // processBlock leaves its output in the buffer, so every round starts again from
            // silence and one non-zero sample.
            buffer.clear();
            buffer.setSample (0, 0, 0.5f);
            processor->processBlock (buffer, midi);
        }
    });

    for (int i = 0; i < 100; ++i)
    {
        // The caller owns the editor JUCE returns. Destroying it at the end of the round lets the
        // next call create a new one.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        // Gives the editor a native window of its own; getPeer() below would be null without it.
        editor->addToDesktop (0);
        editor->setVisible (true);
        deliverPendingMessages();
        ASSERT_NE (editor->getPeer(), nullptr);
        // Deleted before the queue is emptied, so messages still pending from its lifetime are
        // delivered when it no longer exists.
        editor.reset();
        deliverPendingMessages();
    }

    running = false;
    // The thread uses the processor by reference, so it must have finished before the processor is
    // destroyed at the end of the test.
    audio.join();
    EXPECT_EQ (processor->getActiveEditor(), nullptr);
}

TEST (Editor, FollowsAHostsAutomationAndWhatItAnswersReachesTheSound)
{
    // The host moves Depth and turns Triangle on at points of a block on its processing thread.
    OpenEditor window;
    window.open();
    auto& entry = window.processor->getEntryPoints().audio;
    auto& depth = window.control<juce::Slider> (child::depthSlider);
    auto& triangle = window.control<juce::ToggleButton> (child::triangleButton);
    auto& sine = window.control<juce::ToggleButton> (child::sineButton);
    // Block events address a parameter by index, whereas setParameter and getParameter use its id.
    const auto depthIndex = 1, triangleIndex = 10;

    auto buffer = makeNoiseAndTonesBuffer (2, 512, 48000.0);
    // Depth and Triangle moved at sample 100.
    const auto playBlock = [=] (vesmire::AudioEntry& path, juce::AudioBuffer<float>& audio)
    {
        using vesmire::BlockEvent;
        vesmire::BlockEvents<3, 0> points;
        points.add (BlockEvent::transportAt (0, {}));
        // Values are normalised from 0 to 1; 0.5 for Depth is the 1500 that the window is expected
        // to show below.
        points.add (BlockEvent::valueAt (100, depthIndex, 0.5, BlockEvent::Kind::normalisedValue));
        points.add (BlockEvent::valueAt (100, triangleIndex, 1.0, BlockEvent::Kind::normalisedValue));
        vesmire::AudioBlock block;
        block.inputs = audio.getArrayOfReadPointers();
        // Inputs and outputs point at the same samples, so the block is processed in place.
        block.outputs = audio.getArrayOfWritePointers();
        block.channels = 2;
        block.numSamples = 512;
        ASSERT_TRUE (path.process (block, points.list()));
    };

    // Runs away from the message thread, as a host would, and is joined at once, so the block is
    // complete before the window is watched.
    std::thread processing ([&] { playBlock (entry, buffer); });
    processing.join();

    // The window follows on the message thread, without anything else to prompt it.
    const auto start = juce::Time::getMillisecondCounterHiRes();

    // Depth and Triangle may arrive in different rounds, so both are awaited, for five seconds at
    // most. The checks after the loop repeat the condition, which makes a timeout fail.
    while (! (depth.getValue() == 1500.0 && triangle.getToggleState()) && juce::Time::getMillisecondCounterHiRes() - start < 5000.0)
    {
        deliverPendingMessages();
        juce::Thread::sleep (1);
    }

    std::printf ("the window showed the host's values after %.0f ms\n", juce::Time::getMillisecondCounterHiRes() - start);
    EXPECT_EQ (depth.getValue(), 1500.0);
    EXPECT_TRUE (triangle.getToggleState());

    // The window answered by turning Sine off, and the sound has that too: the next block is
    // what a processor without a window plays that was told the same.
    EXPECT_FALSE (sine.getToggleState());
    EXPECT_EQ (getParameter (*window.processor, "sine"), 0.0f);

    auto told = makeProcessor();
    auto toldBuffer = makeNoiseAndTonesBuffer (2, 512, 48000.0);
    // Repeats the window's history in the same order: an equal input block with the same two
    // changes, then Sine off. Any other order could leave the two processors in different states.
    playBlock (told->getEntryPoints().audio, toldBuffer);
    setParameter (*told, "sine", 0.0f);

    auto expected = makeNoiseAndTonesBuffer (2, 2048, 48000.0, 7);
    // Copied before rendering, so both processors start from the same input; render then replaces
    // each buffer's contents with that processor's sound.
    auto heard = expected;
    render (*told, expected, 512);
    render (*window.processor, heard, 512);
    EXPECT_TRUE (identical (heard, expected));
}

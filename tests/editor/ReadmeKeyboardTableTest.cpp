// The README's keyboard table, read row by row and driven through the real window: every key
// it names does, on each kind of control, what its cell says. The README is the source of the
// keys; a phrase this test cannot check fails it, so a changed table brings its check along.

#include "FocusedEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

using namespace vesmire::test;

namespace
{
// One row of the table. There is at least one key, because split never returns an empty list; an
// empty cell means the row claims nothing for that control.
struct TableRow
{
    std::vector<std::string> keys;
    std::string onKnob, onMenu, onSwitch;
};

// Strips spaces only, not tabs. Text that is empty or all spaces gives an empty string.
std::string trimmed (const std::string& text)
{
    const auto first = text.find_first_not_of (' ');
    return first == std::string::npos ? std::string() : text.substr (first, text.find_last_not_of (' ') - first + 1);
}

// Returns one part more than there are separators and keeps the empty ones. A row such as "| Up,
// Right | a | b | c |" therefore gives six parts, the first and last of them empty.
std::vector<std::string> split (const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    size_t start = 0;

    for (auto end = text.find (separator); end != std::string::npos; end = text.find (separator, start))
    {
        parts.push_back (trimmed (text.substr (start, end - start)));
        start = end + separator.size();
    }

    parts.push_back (trimmed (text.substr (start)));
    return parts;
}

/** The rows of the README's table of keys, whose header names the three kinds of control. */
std::vector<TableRow> readKeyboardTable()
{
    // A file that cannot be opened yields no lines and so no rows, which the test reports as a
    // missing table.
    std::ifstream readme (VESMIRE_README);
    std::vector<TableRow> rows;
    bool inTable = false;

    for (std::string line; std::getline (readme, line);)
    {
        if (! inTable)
        {
            // The header has to match to the letter, spaces included; a reworded header leaves the
            // table unfound.
            inTable = line == "| Key | On a knob | On the tempo menu | On Sine or Triangle |";
            continue;
        }

        // The first line that does not begin with a bar ends the table, so later tables are not
        // read.
        if (line.rfind ("|", 0) != 0)
            break;

        if (line.rfind ("|---", 0) == 0)
            continue;

        const auto cells = split (line, "|");

        // Four cells plus the empty parts outside the outer bars make six. The line is known to
        // begin with a bar, so there are at least two parts and the subtraction in the message
        // cannot wrap.
        if (cells.size() != 6)
            throw std::runtime_error ("a row of the README's keyboard table has " + std::to_string (cells.size() - 2) + " cells: " + line);

        rows.push_back ({ split (cells[1], ","), cells[2], cells[3], cells[4] });
    }

    return rows;
}

// Looks a name up exactly as the README spells it. An unknown name throws, which fails the test
// instead of skipping the key.
juce::KeyPress keyNamed (const std::string& name)
{
    static const std::map<std::string, juce::KeyPress> keys {
        { "Tab", juce::KeyPress (juce::KeyPress::tabKey) },
        { "Shift+Tab", juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0) },
        { "Up", juce::KeyPress (juce::KeyPress::upKey) },
        { "Down", juce::KeyPress (juce::KeyPress::downKey) },
        { "Left", juce::KeyPress (juce::KeyPress::leftKey) },
        { "Right", juce::KeyPress (juce::KeyPress::rightKey) },
        { "Page Up", juce::KeyPress (juce::KeyPress::pageUpKey) },
        { "Page Down", juce::KeyPress (juce::KeyPress::pageDownKey) },
        { "Home", juce::KeyPress (juce::KeyPress::homeKey) },
        { "End", juce::KeyPress (juce::KeyPress::endKey) },
        { "Return", juce::KeyPress (juce::KeyPress::returnKey) },
        { "Space", juce::KeyPress (juce::KeyPress::spaceKey) },
    };

    const auto key = keys.find (name);

    if (key == keys.end())
        throw std::runtime_error ("the README names a key this test does not know: " + name);

    return key->second;
}

bool startsWith (const std::string& text, const std::string& start)
{
    // Searching backwards from position 0 can match only at the very start, so the rest of the
    // text is not scanned.
    return text.rfind (start, 0) == 0;
}

/** The numbers inside a cell's parentheses, as "(0.01 Hz, 1 µs, ...)" lists them. */
std::vector<double> numbersInParentheses (const std::string& cell)
{
    std::vector<double> numbers;
    const auto open = cell.find ('(');

    if (open == std::string::npos)
        return numbers;

    // Without a closing parenthesis the length is huge, and substr then simply takes the rest of
    // the cell.
    const auto inside = cell.substr (open, cell.find (')', open) - open);
    const std::regex number (R"([-+]?[0-9]+(\.[0-9]+)?)");

    // The iterator refers to both the text and the expression, so both are named variables that
    // outlive the loop. "(0.01 Hz, 1 µs)" gives 0.01 and 1.
    for (auto match = std::sregex_iterator (inside.begin(), inside.end(), number); match != std::sregex_iterator(); ++match)
        numbers.push_back (std::stod (match->str()));

    return numbers;
}

// The knobs in the window's Tab order, with the parameters they turn.
const struct
{
    // The order matters: the step sizes in a README cell are paired with these entries by index,
    // and the walk with Tab starts from the first.
    int control;
    const char* id;
} knobs[] = {
    { child::rateSlider, "modRate" },
    { child::depthSlider, "depth" },
    { child::blendSlider, "blend" },
    { child::lowCutSlider, "lowCut" },
    { child::volumeSlider, "volume" },
};

// One window serves all the rows, so each check sets its own starting values and focus and does
// not rely on what an earlier row left behind.
struct TableDriver
{
    FocusedEditor window;

    /** A knob's value as its range snaps it: whole steps from the start, within the ends. */
    static double snapped (const juce::Slider& knob, double value)
    {
        // With a minimum of 20 and a step of 1, 100.4 becomes 20 + round(80.4) = 100. The limit
        // comes last because rounding can step past the maximum. The interval must not be zero, as
        // it is the divisor.
        const auto interval = knob.getInterval();
        return juce::jlimit (knob.getMinimum(), knob.getMaximum(), knob.getMinimum() + interval * std::round ((value - knob.getMinimum()) / interval));
    }

    /** Each knob, half way along its travel, moves by the key to where expected says. */
    void checkKnobs (const juce::KeyPress& key, const std::function<double (juce::Slider&, double)>& expected)
    {
        for (const auto& k : knobs)
        {
            auto& knob = window.control<juce::Slider> (k.control);
            // Half of the travel follows the knob's skew, so it need not be the mean of the two
            // ends. It leaves room to move both ways, and snapping it makes the start a value that
            // the parameter can hold.
            const auto start = snapped (knob, knob.proportionOfLengthToValue (0.5));
            setParameter (*window.processor, k.id, (float) start);
            deliverPendingMessages();
            window.focus (k.control);

            window.press (key);
            const auto wanted = expected (knob, start);
            // The tolerance grows with the range, since the parameter is held as a float: a span
            // of 1000 allows 0.01.
            EXPECT_NEAR (getParameter (*window.processor, k.id), wanted, 1.0e-5 * (knob.getMaximum() - knob.getMinimum()))
                << k.id << " from " << start;
        }
    }

    // Picks the check by the cell's wording. Phrases that describe a pair of opposite keys also
    // require exactly two keys, the first for the first direction named; anything unmatched ends
    // in the failure at the bottom.
    void checkKnobCell (const std::vector<std::string>& keys, const std::string& cell)
    {
        if (startsWith (cell, "next or previous control: ") && keys.size() == 2)
            return checkTabOrder (keyNamed (keys[0]), keyNamed (keys[1]), split (cell.substr (cell.find (':') + 1), ","));

        if (startsWith (cell, "a tenth of the knob's travel (at least ten steps)") && keys.size() == 2)
        {
            for (const int direction : { 1, -1 })
                checkKnobs (keyNamed (keys[direction > 0 ? 0 : 1]), [direction] (juce::Slider& knob, double start) {
                    // The tenth is taken along the travel and then turned into a value. On an even
                    // range of 0 to 3000 from 1500, the travel goes from 0.5 to 0.6, which is
                    // 1800, a distance of 300. That beats ten steps of 1, so 1800 is expected. On
                    // a skewed knob the ten steps can be the larger.
                    const auto travelled = juce::jlimit (0.0, 1.0, knob.valueToProportionOfLength (start) + 0.1 * direction);
                    const auto byTravel = std::abs (knob.proportionOfLengthToValue (travelled) - start);
                    return snapped (knob, start + direction * std::max (byTravel, 10.0 * knob.getInterval()));
                });
            return;
        }

        if (cell == "the lowest or highest value" && keys.size() == 2)
        {
            checkKnobs (keyNamed (keys[0]), [] (juce::Slider& knob, double) { return knob.getMinimum(); });
            checkKnobs (keyNamed (keys[1]), [] (juce::Slider& knob, double) { return knob.getMaximum(); });
            return;
        }

        const auto up = startsWith (cell, "one step up");

        if (up || startsWith (cell, "one step down"))
        {
            // The steps the cell lists are the knobs', in Tab order.
            if (const auto steps = numbersInParentheses (cell); ! steps.empty())
            {
                // The counts must agree before the loop, which pairs the listed steps with the
                // knobs by index.
                ASSERT_EQ (steps.size(), std::size (knobs)) << cell;

                for (size_t i = 0; i < steps.size(); ++i)
                    EXPECT_NEAR (window.control<juce::Slider> (knobs[i].control).getInterval(), steps[i], 1.0e-6 * steps[i]) << knobs[i].id;
            }

            // Each key of the row must do the same, so a row may name several keys for one
            // direction.
            for (const auto& key : keys)
                checkKnobs (keyNamed (key), [up] (juce::Slider& knob, double start) { return start + (up ? 1 : -1) * knob.getInterval(); });

            return;
        }

        ADD_FAILURE() << "the README says '" << cell << "' for " << keys.front() << " on a knob, which this test cannot check";
    }

    void checkTabOrder (const juce::KeyPress& forward, const juce::KeyPress& backward, const std::vector<std::string>& order)
    {
        // A screen reader's title for a knob is the parameter's name, which ends with the
        // knob's own ("Mod Rate" for Rate).
        const auto isOn = [this] (const std::string& name) {
            const auto title = window.focusedTitle().toStdString();
            // "Rate" matches "Mod Rate": the comparison starts at 8 - 4 - 1 = 3 and finds " Rate".
            // The space prevents a match in the middle of a word, and the length test keeps the
            // subtraction from wrapping.
            return title == name || (title.size() > name.size() && title.compare (title.size() - name.size() - 1, std::string::npos, " " + name) == 0);
        };

        window.focus (knobs[0].control);

        // The walk starts on the first control, so the first Tab should reach the second name. The
        // remainder turns the last round into a check that Tab wraps to the first.
        for (size_t i = 1; i <= order.size(); ++i)
        {
            window.press (forward);
            EXPECT_TRUE (isOn (order[i % order.size()])) << "forward to " << order[i % order.size()] << ", on " << window.focusedTitle();
        }

        // Going back starts from the first control again, so the first press must wrap to the last
        // name. The index is unsigned, hence the decrement inside the condition.
        for (size_t i = order.size(); i-- > 0;)
        {
            window.press (backward);
            EXPECT_TRUE (isOn (order[i])) << "back to " << order[i] << ", on " << window.focusedTitle();
        }
    }

    void checkMenuCell (const std::string& keyName, const std::string& cell)
    {
        auto& menu = window.control<juce::ComboBox> (child::tempoScaleBox);
        // A value from the middle of the list, with an item on either side for the arrows to
        // reach. It is set again for each key, so keys in the same row don't add up.
        const auto start = 5.0f;
        setParameter (*window.processor, "tempoScale", start);
        deliverPendingMessages();
        window.focus (child::tempoScaleBox);

        if (cell == "the next item" || cell == "the previous item")
        {
            window.press (keyNamed (keyName));
            // The menu's change may arrive after the key press returns, so it is polled for. If it
            // never comes, the comparison below reports the failure.
            FocusedEditor::waitFor ([&] { return getParameter (*window.processor, "tempoScale") != start; });
            EXPECT_EQ (getParameter (*window.processor, "tempoScale"), start + (cell == "the next item" ? 1.0f : -1.0f));
            return;
        }

        if (cell == "opens the menu; in it, the arrows move and Return chooses")
        {
            window.press (keyNamed (keyName));
            // The keys still go in through the editor's own window, and the framework passes them
            // to the menu only once the menu is modal. An arrow sent earlier would act on the
            // closed box.
            ASSERT_TRUE (FocusedEditor::waitFor ([&] { return menu.isPopupActive() && juce::Component::getCurrentlyModalComponent() != nullptr; }))
                << "the menu did not open";

            // Two down and one up move one item on in total, from 5 to 6, and show that both
            // arrows work inside the open menu.
            for (const auto arrow : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::upKey })
                window.press (juce::KeyPress (arrow));

            window.press (keyNamed (keyName));
            ASSERT_TRUE (FocusedEditor::waitFor ([&] { return ! menu.isPopupActive(); })) << "the menu did not close";
            FocusedEditor::waitFor ([&] { return getParameter (*window.processor, "tempoScale") != start; });
            EXPECT_EQ (getParameter (*window.processor, "tempoScale"), start + 1.0f);
            // The closing menu may not have returned the focus yet, and the next cell's check
            // needs the window to have it.
            ASSERT_TRUE (window.takeSystemFocus());
            return;
        }

        ADD_FAILURE() << "the README says '" << cell << "' for " << keyName << " on the tempo menu, which this test cannot check";
    }

    void checkSwitchCell (const std::string& keyName, const std::string& cell)
    {
        if (cell != "turns it on")
        {
            ADD_FAILURE() << "the README says '" << cell << "' for " << keyName << " on a switch, which this test cannot check";
            return;
        }

        for (const auto& [control, id, other] : { std::tuple (child::triangleButton, "triangle", "sine"), std::tuple (child::sineButton, "sine", "triangle") })
        {
            // The other switch is put on first, so the key has to turn this one on and that one
            // off. Taking the two in turn covers both directions.
            setParameter (*window.processor, other, 1.0f);
            deliverPendingMessages();
            window.focus (control);
            window.press (keyNamed (keyName));
            EXPECT_EQ (getParameter (*window.processor, id), 1.0f) << keyName << " on " << id;
            EXPECT_EQ (getParameter (*window.processor, other), 0.0f) << keyName << " on " << id;
        }
    }
};
} // namespace

TEST (Keyboard, EveryKeyInTheReadmesTableDoesWhatItsCellsSay)
{
    const auto rows = readKeyboardTable();
    ASSERT_FALSE (rows.empty()) << "no keyboard table in " << VESMIRE_README;

    // Created only once the table is known to have rows, so a missing table fails without opening
    // a window.
    TableDriver driver;

    for (const auto& row : rows)
    {
        // Adds the row's first key to each failure reported inside the loop, as the checks
        // themselves don't know which row they serve.
        SCOPED_TRACE ("README row for " + row.keys.front());

        // The knob check takes the whole row, because its phrases can give two keys opposite
        // meanings by their order. On the menu and the switches a cell holds for each key by
        // itself.
        if (! row.onKnob.empty())
            driver.checkKnobCell (row.keys, row.onKnob);

        for (const auto& key : row.keys)
        {
            if (! row.onMenu.empty())
                driver.checkMenuCell (key, row.onMenu);

            if (! row.onSwitch.empty())
                driver.checkSwitchCell (key, row.onSwitch);
        }
    }
}

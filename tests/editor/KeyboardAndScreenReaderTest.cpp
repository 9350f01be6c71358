// The window as a keyboard user and a screen reader meet it: the framework's accessibility
// tree, and keys delivered through the window's peer as the system delivers them.

#include "FocusedEditor.h"

#include <gtest/gtest.h>

using namespace vesmire::test;

namespace
{
std::string roleName (juce::AccessibilityRole role)
{
    const std::pair<juce::AccessibilityRole, const char*> names[] = {
        { juce::AccessibilityRole::slider, "slider" },
        { juce::AccessibilityRole::comboBox, "combo box" },
        { juce::AccessibilityRole::toggleButton, "toggle button" },
        { juce::AccessibilityRole::radioButton, "radio button" },
        { juce::AccessibilityRole::group, "group" },
        { juce::AccessibilityRole::label, "label" },
        { juce::AccessibilityRole::staticText, "text" },
        { juce::AccessibilityRole::editableText, "editable text" },
        { juce::AccessibilityRole::button, "button" },
    };

    for (const auto& [r, name] : names)
        if (r == role)
            return name;

    return "other (" + std::to_string ((int) role) + ")";
}

/** One line per element, as a screen reader reads them: role, title, value, and checked. */
void read (const juce::AccessibilityHandler& handler, const std::string& indent, std::vector<std::string>& lines)
{
    for (auto* element : handler.getChildren())
    {
        auto line = indent + roleName (element->getRole()) + " \"" + element->getTitle().toStdString() + "\"";

        if (auto* value = element->getValueInterface())
            line += " = \"" + value->getCurrentValueAsString().toStdString() + "\"";

        const auto state = element->getCurrentState();

        if (state.isCheckable())
            line += state.isChecked() ? " (checked)" : " (not checked)";

        lines.push_back (line);
        read (*element, indent + "  ", lines);
    }
}

std::vector<std::string> readAloud (juce::Component& window)
{
    std::vector<std::string> lines;
    auto* root = window.getAccessibilityHandler();

    if (root == nullptr)
        return { "(the window has no accessibility handler)" };

    read (*root, "", lines);
    return lines;
}
} // namespace

TEST (ScreenReader, ReadsEveryControlWithItsNameValueAndRole)
{
    FocusedEditor window;

    // From the host's window: the plug-in window, a group by the plug-in's name, which has
    // the focus until the first Tab, and in it the controls.
    const std::vector<std::string> expected {
        "group \"Vesmire\"",
        "  slider \"Mod Rate\" = \"0.80 Hz\"",
        "  slider \"Depth\" = \"600 usec\"",
        "  slider \"Blend\" = \"50.0 %\"",
        "  slider \"Low Cut\" = \"20 Hz\"",
        "  slider \"Volume\" = \"0.00 dB\"",
        "  combo box \"Tempo Scale\" = \"Rate Knob\"",
        "  group \"LFO Type\"",
        "    radio button \"Sine\" = \"On\" (checked)",
        "    radio button \"Triangle\" = \"Off\" (not checked)",
    };
    EXPECT_EQ (readAloud (window.frame), expected);
    EXPECT_TRUE (window.editor->getAccessibilityHandler()->getCurrentState().isFocused());

    // What the host changes is what the screen reader reads next.
    setParameter (*window.processor, "depth", 1500.0f);
    setParameter (*window.processor, "tempoScale", 14.0f);
    setParameter (*window.processor, "triangle", 1.0f);
    deliverPendingMessages();
    const auto after = readAloud (window.frame);
    ASSERT_EQ (after.size(), expected.size());
    EXPECT_EQ (after[2], "  slider \"Depth\" = \"1500 usec\"");
    EXPECT_EQ (after[6], "  combo box \"Tempo Scale\" = \"Sixteenth Triplet\"");
    EXPECT_EQ (after[8], "    radio button \"Sine\" = \"Off\" (not checked)");
    EXPECT_EQ (after[9], "    radio button \"Triangle\" = \"On\" (checked)");
}

TEST (Keyboard, TabMovesThroughTheControlsInReadingOrder)
{
    FocusedEditor window;
    const char* const order[] = { "Mod Rate", "Depth", "Blend", "Low Cut", "Volume", "Tempo Scale", "Sine", "Triangle" };
    const int count = (int) std::size (order);

    // The window holds the focus itself; the first Tab goes to the first control, and Tab goes
    // round and back to it, past the window itself.
    EXPECT_TRUE (window.windowHoldsFocus()) << "the focus is on " << window.focusedTitle();

    for (int i = 0; i <= count; ++i)
    {
        EXPECT_TRUE (window.press (juce::KeyPress::tabKey));
        EXPECT_EQ (window.focusedTitle(), order[i % count]) << "after " << i + 1 << " Tab(s)";
    }

    // Shift+Tab goes back the same way, from the first to the last.
    for (int i = count - 1; i >= 0; --i)
    {
        EXPECT_TRUE (window.press (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier));
        EXPECT_EQ (window.focusedTitle(), order[i % count]) << "after Shift+Tab, expected " << order[i % count];
    }
}

TEST (Keyboard, KnobKeysStepFineCoarseAndToTheEndsEachAsOneGesture)
{
    const struct
    {
        int knob;
        const char* id;
        float start;
        int key;
        float expected;
    } presses[] = {
        // The arrows step by the parameter's own step.
        { child::depthSlider, "depth", 600.0f, juce::KeyPress::upKey, 601.0f },
        { child::depthSlider, "depth", 600.0f, juce::KeyPress::rightKey, 601.0f },
        { child::depthSlider, "depth", 600.0f, juce::KeyPress::downKey, 599.0f },
        { child::depthSlider, "depth", 600.0f, juce::KeyPress::leftKey, 599.0f },
        { child::rateSlider, "modRate", 0.8f, juce::KeyPress::upKey, 0.81f },
        { child::blendSlider, "blend", 50.0f, juce::KeyPress::downKey, 49.9f },
        { child::volumeSlider, "volume", 0.0f, juce::KeyPress::upKey, 0.01f },
        // Page Up and Down by a tenth of the knob's travel...
        { child::depthSlider, "depth", 600.0f, juce::KeyPress::pageUpKey, 900.0f },
        { child::depthSlider, "depth", 600.0f, juce::KeyPress::pageDownKey, 300.0f },
        { child::volumeSlider, "volume", 0.0f, juce::KeyPress::pageDownKey, -1.2f },
        // ...and never fewer than ten steps, where a skewed knob's tenth is smaller.
        { child::rateSlider, "modRate", 0.1f, juce::KeyPress::pageUpKey, 0.2f },
        { child::lowCutSlider, "lowCut", 20.0f, juce::KeyPress::pageUpKey, 30.0f },
        // Home and End go to the ends of the range.
        { child::lowCutSlider, "lowCut", 300.0f, juce::KeyPress::homeKey, 20.0f },
        { child::lowCutSlider, "lowCut", 300.0f, juce::KeyPress::endKey, 1000.0f },
        { child::rateSlider, "modRate", 0.8f, juce::KeyPress::endKey, 10.0f },
    };

    for (const auto& p : presses)
    {
        FocusedEditor window;
        setParameter (*window.processor, p.id, p.start);
        deliverPendingMessages();
        window.focus (p.knob);

        WriteLog log (*window.processor, { p.id });
        EXPECT_TRUE (window.press (p.key)) << p.id << " key " << p.key;
        EXPECT_NEAR (getParameter (*window.processor, p.id), p.expected, 1e-4f) << p.id << " key " << p.key;

        ASSERT_EQ (log.events.size(), 3u) << p.id << " key " << p.key;
        EXPECT_EQ (log.events.front(), std::string ("begin ") + p.id);
        EXPECT_EQ (log.events.back(), std::string ("end ") + p.id);
    }
}

TEST (Keyboard, KnobKeysAtAnEndOfTheRangeWriteNothing)
{
    FocusedEditor window;
    window.focus (child::depthSlider);

    setParameter (*window.processor, "depth", 3000.0f);
    deliverPendingMessages();
    WriteLog log (*window.processor, { "depth" });
    EXPECT_TRUE (window.press (juce::KeyPress::upKey));
    EXPECT_TRUE (window.press (juce::KeyPress::endKey));
    EXPECT_TRUE (window.press (juce::KeyPress::pageUpKey));
    EXPECT_TRUE (log.events.empty());

    // Keys with a modifier are left to the host.
    EXPECT_FALSE (window.press (juce::KeyPress::downKey, juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (getParameter (*window.processor, "depth"), 3000.0f);
}

TEST (Keyboard, SpaceTurnsAFocusedSwitchOnAsAClickDoes)
{
    FocusedEditor window;
    window.focus (child::triangleButton);

    WriteLog log (*window.processor, { "sine", "triangle" });
    EXPECT_TRUE (window.press (juce::KeyPress::spaceKey));
    EXPECT_EQ (getParameter (*window.processor, "triangle"), 1.0f);
    EXPECT_EQ (getParameter (*window.processor, "sine"), 0.0f);
    EXPECT_EQ (log.events, (std::vector<std::string> { "begin sine", "sine=0", "end sine", "begin triangle", "triangle=1", "end triangle" }));

    // Space on the switch that is on leaves it on and writes nothing.
    log.events.clear();
    EXPECT_TRUE (window.press (juce::KeyPress::spaceKey));
    EXPECT_TRUE (log.events.empty());

    window.focus (child::sineButton);
    EXPECT_TRUE (window.press (juce::KeyPress::spaceKey));
    EXPECT_EQ (log.events, (std::vector<std::string> { "begin triangle", "triangle=0", "end triangle", "begin sine", "sine=1", "end sine" }));
}

TEST (Keyboard, TempoMenuOpensAndChoosesByKeyboard)
{
    FocusedEditor window;
    window.focus (child::tempoScaleBox);
    auto& menu = window.control<juce::ComboBox> (child::tempoScaleBox);

    // Return opens the menu; the arrows move through its items and Return chooses one.
    WriteLog log (*window.processor, { "tempoScale" });
    EXPECT_TRUE (window.press (juce::KeyPress::returnKey));
    ASSERT_TRUE (FocusedEditor::waitFor ([&] { return menu.isPopupActive() && juce::Component::getCurrentlyModalComponent() != nullptr; }))
        << "the menu did not open";
    EXPECT_TRUE (menu.getAccessibilityHandler()->getCurrentState().isExpanded());

    for (int i = 0; i < 3; ++i)
        window.press (juce::KeyPress::downKey);

    window.press (juce::KeyPress::returnKey);
    ASSERT_TRUE (FocusedEditor::waitFor ([&] { return ! menu.isPopupActive(); })) << "the menu did not close";
    FocusedEditor::waitFor ([&] { return log.events.size() >= 3; });
    EXPECT_EQ (menu.getText(), "Quarter");
    EXPECT_EQ (getParameter (*window.processor, "tempoScale"), 4.0f);
    EXPECT_EQ (log.events.size(), 3u);

    // With the menu closed and the focus back on it, an arrow steps to the next item, as one
    // gesture too.
    ASSERT_TRUE (window.takeSystemFocus());
    ASSERT_TRUE (menu.hasKeyboardFocus (false)) << "the focus went to " << window.focusedTitle();
    log.events.clear();
    EXPECT_TRUE (window.press (juce::KeyPress::downKey));
    FocusedEditor::waitFor ([&] { return log.events.size() >= 3; });
    EXPECT_EQ (getParameter (*window.processor, "tempoScale"), 5.0f);
    ASSERT_EQ (log.events.size(), 3u);
    EXPECT_EQ (log.events.front(), "begin tempoScale");
    EXPECT_EQ (log.events.back(), "end tempoScale");
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** Shows which control of a window has the keyboard focus, while the keyboard is in use.

    A key pressed in the window (Tab and Shift+Tab among them) puts the keyboard in use; a
    mouse press in the window takes it out again, as desktop toolkits do, so a click leaves no
    ring behind. Whether the keyboard is in use is one fact for every ring of the program, so
    that a ring in an app's frame and the plug-in window's own agree as the focus goes from
    one to the other. While it is in use, the control that has the focus (or holds the
    component that has it, such as a knob's value box) gets a ring: a line in the ring's
    colour two units wide over a dark one four wide, so that whatever lies under it, the ring
    borders on dark on both sides. Everything is drawn in the window's own units, so the ring
    scales with the window. */
class FocusRing : private juce::FocusChangeListener,
                  private juce::KeyListener,
                  private juce::MouseListener
{
public:
    /** The ring's path around a control, in the window's coordinates. */
    using Outline = std::function<juce::Path (const juce::Component& control)>;

    FocusRing (juce::Component& window, juce::Colour colour, Outline outlineOf);
    ~FocusRing() override;

    /** Watches a control that takes the keyboard focus: its keys, and the ring around it.
        A control added twice is watched once; one deleted meanwhile is simply forgotten. */
    void add (juce::Component& control);

    /** Draws the ring, if one shows, over the window's controls; the window calls it from
        its paintOverChildren. */
    void paint (juce::Graphics& g) const;

    /** The control the ring is around, or nullptr while none shows. */
    const juce::Component* getRingedControl() const noexcept { return ringed; }

    static constexpr float lineWidth = 2.0f, edgeWidth = 4.0f;

private:
    class KeyboardUse;

    void globalFocusChanged (juce::Component* focused) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void mouseDown (const juce::MouseEvent& event) override;

    juce::Component* controlWithFocus() const;
    void update();

    juce::Component& window;
    const juce::Colour colour;
    const Outline outlineOf;
    std::vector<juce::Component::SafePointer<juce::Component>> controls;
    juce::SharedResourcePointer<KeyboardUse> keyboardUse;
    juce::Component::SafePointer<juce::Component> ringed;
    juce::Rectangle<int> drawnArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusRing)
};

#pragma once

#include "EditorHarness.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace vesmire::test
{

/** The editor in a window of its own on the display, with the keyboard focus; keys go in
    through the window's peer, as the system delivers them. As the framework's VST3 and LV2
    wrappers hold it, the editor is the one child of a component of the host's side, which is
    what the window shows. */
struct FocusedEditor : OpenEditor
{
    FocusedEditor()
    {
        open();
        frame.setSize (editor->getWidth(), editor->getHeight());
        frame.addAndMakeVisible (*editor);
        frame.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        frame.setVisible (true);
        peer = frame.getPeer();

        if (peer == nullptr)
            throw std::runtime_error ("the window has no peer");

        // The window gaining the system's focus, as when a user clicks into a plug-in's window
        // or a screen reader moves into it.
        if (! takeSystemFocus())
            throw std::runtime_error ("the window never took the keyboard focus");
    }

    /** Whether the plug-in window itself holds the focus: no control of it has it. */
    bool windowHoldsFocus() const { return juce::Component::getCurrentlyFocusedComponent() == editor.get(); }

    /** A click of the mouse's left button at a point of the window, in the window's units. */
    void click (juce::Point<float> at)
    {
        const auto where = at * juce::Desktop::getInstance().getGlobalScaleFactor(); // the peer's pixels
        const auto time = (juce::int64) juce::Time::getMillisecondCounter();
        const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
        const auto pressure = juce::MouseInputSource::defaultPressure, orientation = juce::MouseInputSource::defaultOrientation;
        peer->handleMouseEvent (mouse, where, juce::ModifierKeys::leftButtonModifier, pressure, orientation, time);
        peer->handleMouseEvent (mouse, where, {}, pressure, orientation, time + 50);
        deliverPendingMessages();
    }

    /** Gives the window the system's focus, which passes it on to the control that had it
        last. A menu closing hands the focus back the same way; on a loaded display the
        system's own hand-back can come late or, from a menu window, not at all. */
    bool takeSystemFocus()
    {
        return waitFor ([this] {
            peer->grabFocus();
            deliverPendingMessages();
            peer->handleFocusGain();
            return juce::Component::getCurrentlyFocusedComponent() != nullptr;
        });
    }

    static bool waitFor (const std::function<bool()>& done)
    {
        // A poll with a generous limit: a loaded machine maps windows slowly.
        for (int i = 0; i < 500; ++i)
        {
            deliverPendingMessages();

            if (done())
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        return false;
    }

    bool press (const juce::KeyPress& key)
    {
        const auto used = peer->handleKeyPress (key);
        deliverPendingMessages();
        return used;
    }

    bool press (int keyCode, juce::ModifierKeys modifiers = {}) { return press (juce::KeyPress (keyCode, modifiers, 0)); }

    /** The title a screen reader reads for the control with the focus. */
    juce::String focusedTitle() const
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();

        if (focused == nullptr)
            return "(nothing)";

        if (focused == editor.get())
            return "(the window itself)";

        auto* handler = focused->getAccessibilityHandler();
        return handler != nullptr ? handler->getTitle() : "(no handler)";
    }

    void focus (int index)
    {
        child (index).grabKeyboardFocus();
        deliverPendingMessages();

        if (! child (index).hasKeyboardFocus (false))
            throw std::runtime_error ("control " + std::to_string (index) + " did not take the focus");
    }

    juce::Component frame;
    juce::ComponentPeer* peer = nullptr;
};

} // namespace vesmire::test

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
    through the window's peer, as the system delivers them. */
struct FocusedEditor : OpenEditor
{
    FocusedEditor()
    {
        open();
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        peer = editor->getPeer();

        if (peer == nullptr)
            throw std::runtime_error ("the window has no peer");

        // The window gaining the system's focus gives it to the first control, as when a
        // user clicks into a plug-in's window or a screen reader moves into it.
        if (! takeSystemFocus())
            throw std::runtime_error ("the window never took the keyboard focus");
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

    juce::ComponentPeer* peer = nullptr;
};

} // namespace vesmire::test

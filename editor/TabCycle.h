#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The order Tab and Shift+Tab go in: the framework's (reading order, row by row), past the
    plug-in window itself. The window takes the keyboard focus while none of its controls
    should have it (when it opens, after a click on its background), so that no control holds
    the focus unseen; it is where the focus goes in a window that gains it with no control
    chosen, but it is no Tab stop. */
class TabCycle : public juce::KeyboardFocusTraverser
{
public:
    juce::Component* getDefaultComponent (juce::Component* parent) override;
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override;

    /** Whether a component is a plug-in window, which holds the focus for its controls. */
    static bool holdsFocusForControls (const juce::Component& component);
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** A rotary knob that the keyboard turns too: the arrow keys by its fine step (the
    parameter's own step), Page Up and Page Down by a coarse one, Home and End to the ends
    of its range. Each key press reaches the host as one gesture, as a drag does. */
class Knob : public juce::Slider
{
public:
    Knob();

    bool keyPressed (const juce::KeyPress& key) override;
    void childrenChanged() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

private:
    std::optional<double> valueAfter (const juce::KeyPress& key);
    double coarseStep (int direction);
    double legalValue (double value) const;
    double fineStep() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

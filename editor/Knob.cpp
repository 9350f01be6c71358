#include "Knob.h"

Knob::Knob()
{
    setWantsKeyboardFocus (true);
    // Tab goes from knob to knob, not into the value box inside, which the knob's own
    // keys and a click (to type a value) serve.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
}

void Knob::childrenChanged()
{
    // The value box shows what the knob itself gives a screen reader as its value; read
    // as a nameless text field beside it, it would only say the same twice.
    for (auto* child : getChildren())
        child->setAccessible (false);

    juce::Slider::childrenChanged();
}

std::unique_ptr<juce::ComponentTraverser> Knob::createKeyboardFocusTraverser()
{
    // A container only to keep its value box out of the window's Tab order: Tab goes on from
    // the knob as from any other control of the window.
    if (auto* parent = getParentComponent())
        return parent->createKeyboardFocusTraverser();

    return juce::Slider::createKeyboardFocusTraverser();
}

bool Knob::keyPressed (const juce::KeyPress& key)
{
    const auto target = valueAfter (key);

    if (! target.has_value())
        return false;

    // A key that cannot move the knob (at an end of its range) writes nothing.
    const auto value = legalValue (*target);

    if (std::abs (value - getValue()) >= 0.5 * fineStep())
    {
        // Without it the framework's attachment writes the value outside any gesture.
        const ScopedDragNotification gesture (*this);
        setValue (value, juce::sendNotificationSync);
    }

    return true;
}

double Knob::legalValue (double value) const
{
    // As the parameter's range snaps: whole steps from the start, within the ends.
    const auto start = getMinimum();
    const auto interval = getInterval();
    const auto snapped = interval > 0.0 ? start + interval * std::round ((value - start) / interval) : value;
    return juce::jlimit (start, getMaximum(), snapped);
}

std::optional<double> Knob::valueAfter (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return std::nullopt;

    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        return getValue() + fineStep();

    if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        return getValue() - fineStep();

    if (code == juce::KeyPress::pageUpKey)
        return getValue() + coarseStep (1);

    if (code == juce::KeyPress::pageDownKey)
        return getValue() - coarseStep (-1);

    if (code == juce::KeyPress::homeKey)
        return getMinimum();

    if (code == juce::KeyPress::endKey)
        return getMaximum();

    return std::nullopt;
}

double Knob::fineStep() const
{
    const auto interval = getInterval();
    return interval > 0.0 ? interval : (getMaximum() - getMinimum()) / 100.0;
}

double Knob::coarseStep (int direction)
{
    // A tenth of the knob's travel, so a skewed knob steps as it turns; near the crowded end
    // of a skewed range that can be less than a step, so never fewer than ten fine steps.
    const auto proportion = juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()) + 0.1 * direction);
    const auto byTravel = std::abs (proportionOfLengthToValue (proportion) - getValue());
    return juce::jmax (byTravel, 10.0 * fineStep());
}

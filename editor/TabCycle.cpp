#include "TabCycle.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>

bool TabCycle::holdsFocusForControls (const juce::Component& component)
{
    return dynamic_cast<const juce::AudioProcessorEditor*> (&component) != nullptr;
}

juce::Component* TabCycle::getDefaultComponent (juce::Component* parent)
{
    for (auto* component : KeyboardFocusTraverser::getAllComponents (parent))
        if (holdsFocusForControls (*component))
            return component;

    return KeyboardFocusTraverser::getDefaultComponent (parent);
}

juce::Component* TabCycle::getNextComponent (juce::Component* current)
{
    auto* next = KeyboardFocusTraverser::getNextComponent (current);

    while (next != nullptr && holdsFocusForControls (*next))
        next = KeyboardFocusTraverser::getNextComponent (next);

    return next;
}

juce::Component* TabCycle::getPreviousComponent (juce::Component* current)
{
    auto* previous = KeyboardFocusTraverser::getPreviousComponent (current);

    while (previous != nullptr && holdsFocusForControls (*previous))
        previous = KeyboardFocusTraverser::getPreviousComponent (previous);

    return previous;
}

std::vector<juce::Component*> TabCycle::getAllComponents (juce::Component* parent)
{
    auto components = KeyboardFocusTraverser::getAllComponents (parent);
    components.erase (std::remove_if (components.begin(), components.end(), [] (const juce::Component* c) { return holdsFocusForControls (*c); }),
                      components.end());
    return components;
}

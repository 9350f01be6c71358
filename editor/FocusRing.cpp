#include "FocusRing.h"

#include <algorithm>

FocusRing::FocusRing (juce::Component& windowToMark, juce::Colour ringColour, Outline outline)
    : window (windowToMark)
    , colour (ringColour)
    , outlineOf (std::move (outline))
{
    // Every press in the window, whichever child takes it.
    window.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusRing::~FocusRing()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    window.removeMouseListener (this);

    for (auto* control : controls)
        control->removeKeyListener (this);
}

void FocusRing::add (juce::Component& control)
{
    controls.push_back (&control);
    control.addKeyListener (this);
}

void FocusRing::paint (juce::Graphics& g) const
{
    if (ringed == nullptr)
        return;

    const auto outline = outlineOf (*ringed);
    g.setColour (juce::Colours::black);
    g.strokePath (outline, juce::PathStrokeType (edgeWidth));
    g.setColour (colour);
    g.strokePath (outline, juce::PathStrokeType (lineWidth));
}

void FocusRing::globalFocusChanged (juce::Component*)
{
    update();
}

bool FocusRing::keyPressed (const juce::KeyPress&, juce::Component*)
{
    keyboardInUse = true;
    update();
    // Only watching: the key still goes to the control, or moves the focus.
    return false;
}

void FocusRing::mouseDown (const juce::MouseEvent&)
{
    keyboardInUse = false;
    update();
}

juce::Component* FocusRing::controlWithFocus() const
{
    for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
        if (std::find (controls.begin(), controls.end(), c) != controls.end())
            return c;

    return nullptr;
}

void FocusRing::update()
{
    auto* control = keyboardInUse ? controlWithFocus() : nullptr;

    if (control == ringed)
        return;

    ringed = control;
    window.repaint (drawnArea);
    drawnArea = {};

    if (ringed != nullptr)
    {
        // Half the dark line's width either side of the path, and a unit for the smoothing.
        drawnArea = outlineOf (*ringed).getBounds().expanded (edgeWidth / 2.0f + 1.0f).getSmallestIntegerContainer();
        window.repaint (drawnArea);
    }
}

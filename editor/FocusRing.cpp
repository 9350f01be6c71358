#include "FocusRing.h"

#include <algorithm>

/** Whether the keyboard is in use, for every ring of the program (message thread only). */
class FocusRing::KeyboardUse
{
public:
    bool isInUse() const noexcept { return inUse; }

    void set (bool keyboardInUse)
    {
        if (keyboardInUse == inUse)
            return;

        inUse = keyboardInUse;
        rings.call ([] (FocusRing& ring) { ring.update(); });
    }

    juce::ListenerList<FocusRing> rings;

private:
    bool inUse = false;
};

FocusRing::FocusRing (juce::Component& windowToMark, juce::Colour ringColour, Outline outline)
    : window (windowToMark)
    , colour (ringColour)
    , outlineOf (std::move (outline))
{
    // Every press in the window, whichever child takes it; and the keys the window gets
    // while it holds the focus itself, or that its controls leave to it.
    window.addMouseListener (this, true);
    window.addKeyListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    keyboardUse->rings.add (this);
}

FocusRing::~FocusRing()
{
    keyboardUse->rings.remove (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    window.removeKeyListener (this);
    window.removeMouseListener (this);

    for (auto& control : controls)
        if (control != nullptr)
            control->removeKeyListener (this);
}

void FocusRing::add (juce::Component& control)
{
    controls.erase (std::remove (controls.begin(), controls.end(), nullptr), controls.end());

    if (std::find (controls.begin(), controls.end(), &control) != controls.end())
        return;

    controls.emplace_back (&control);
    control.addKeyListener (this);
    update();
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
    keyboardUse->set (true);
    update();
    // Only watching: the key still goes to the control, or moves the focus.
    return false;
}

void FocusRing::mouseDown (const juce::MouseEvent&)
{
    keyboardUse->set (false);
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
    auto* control = keyboardUse->isInUse() ? controlWithFocus() : nullptr;

    if (control == ringed.getComponent())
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

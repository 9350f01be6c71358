#include "VBlankStandIn.h"

/** Tells the stand-in of every repaint the window or a child of it asks for, and draws the
    window exactly as it is drawn without a cached image. */
class VBlankStandIn::RepaintWatch : public juce::CachedComponentImage
{
public:
    RepaintWatch (VBlankStandIn& standInToTell, juce::Component& windowToDraw)
        : standIn (standInToTell)
        , window (windowToDraw)
    {
    }

    void paint (juce::Graphics& g) override { window.paintEntireComponent (g, false); }

    bool invalidateAll() override
    {
        standIn.repaintRequested();
        return true;
    }

    bool invalidate (const juce::Rectangle<int>&) override
    {
        standIn.repaintRequested();
        return true;
    }

    void releaseResources() override {}

private:
    VBlankStandIn& standIn;
    juce::Component& window;
};

VBlankStandIn::VBlankStandIn (juce::Component& windowToRepaint)
    : window (windowToRepaint)
    , vBlank (&windowToRepaint, [this] {
        lastBlank = juce::Time::getMillisecondCounter();
        ++blanks;
        standingIn = false;
    })
{
    // The window owns it from here; the destructor takes it back before this goes.
    window.setCachedComponentImage (new RepaintWatch (*this, window));
    window.addComponentListener (this);
}

VBlankStandIn::~VBlankStandIn()
{
    window.removeComponentListener (this);
    window.setCachedComponentImage (nullptr);
    stopTimer();
    cancelPendingUpdate();
}

void VBlankStandIn::repaintRequested()
{
    // While the blanks come, the peer draws the request at the next one.
    if (blanks != 0 && juce::Time::getMillisecondCounter() - lastBlank < missingAfterMs)
        return;

    if (standingIn)
        triggerAsyncUpdate();
    else
        waitForBlank();
}

void VBlankStandIn::componentParentHierarchyChanged (juce::Component&)
{
    // On screen now, in a window of its own or a host's: are the blanks coming?
    if (window.getPeer() != nullptr && ! standingIn)
        waitForBlank();
}

void VBlankStandIn::waitForBlank()
{
    // Once for any number of requests.
    if (! isTimerRunning())
    {
        blanksAtRequest = blanks;
        startTimer ((int) missingAfterMs);
    }
}

void VBlankStandIn::timerCallback()
{
    stopTimer();

    // Off screen there is no blank to wait for: the window draws as it shows.
    if (blanks != blanksAtRequest || window.getPeer() == nullptr)
        return;

    standingIn = true;
    drawPending();
}

void VBlankStandIn::handleAsyncUpdate()
{
    drawPending();
}

void VBlankStandIn::drawPending()
{
    if (auto* peer = window.getPeer(); peer != nullptr && window.isShowing())
        peer->performAnyPendingRepaintsNow();
}

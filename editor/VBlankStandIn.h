#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws a window's pending repaints itself where the display's vertical blank never arrives.

    The framework's Windows peer collects repaints and draws them when the display reports a
    vertical blank. Wine cannot report one, so there a window would keep showing old values
    until something else repainted it. This listens for the blanks through the framework's
    VBlankAttachment. When the window goes on screen, or asks for a repaint while none has come
    for a while, it waits missingAfterMs for one; if none comes, it stands in: it asks the
    window's peer to draw what is pending, and from then on draws every repaint the window asks
    for as soon as the message loop comes round, until a blank arrives again. It hears of the
    requests through a CachedComponentImage that draws the window just as it draws without one.
    Nothing of it runs while nothing changes, so an idle window costs nothing, and on a display
    that reports its blanks it never draws anything itself. */
class VBlankStandIn : private juce::Timer,
                      private juce::AsyncUpdater,
                      private juce::ComponentListener
{
public:
    explicit VBlankStandIn (juce::Component& window);
    ~VBlankStandIn() override;

    /** True while the blanks are missing and this draws the window's repaints. */
    bool isStandingIn() const noexcept { return standingIn; }

    /** Six frames at 60 Hz, two at 20 Hz: longer than any display waits between blanks. */
    static constexpr juce::uint32 missingAfterMs = 100;

private:
    class RepaintWatch;

    void repaintRequested();
    void waitForBlank();
    void componentParentHierarchyChanged (juce::Component&) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void drawPending();

    juce::Component& window;
    bool standingIn = false;
    juce::uint32 lastBlank = 0, blanks = 0, blanksAtRequest = 0;
    // Last: its callback writes the members above.
    juce::VBlankAttachment vBlank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VBlankStandIn)
};

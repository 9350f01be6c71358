// The repaint stand-in on a display that reports its vertical blanks: here the framework's
// Linux windows report one per frame, as a Windows desktop with a real display does.

#include "EditorHarness.h"
#include "editor/VBlankStandIn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace vesmire::test;

namespace
{
void runMessagesFor (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;

    while (std::chrono::steady_clock::now() < end)
    {
        deliverPendingMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}
} // namespace

TEST (VBlankStandIn, NeverActsWhileTheDisplayReportsItsBlanks)
{
    juce::Component window;
    window.setSize (200, 100);
    VBlankStandIn standIn (window);
    int blanks = 0;
    juce::VBlankAttachment counter (&window, [&blanks] { ++blanks; });

    // Off screen there is nothing to wait for, however often the window asks for a repaint.
    for (int i = 0; i < 30; ++i)
    {
        window.repaint();
        runMessagesFor (std::chrono::milliseconds (10));
    }

    EXPECT_FALSE (standIn.isStandingIn());

    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    // Repaints asked for all along, over several times the wait after which it would take over.
    for (int i = 0; i < 60; ++i)
    {
        window.repaint (i % 20 * 10, 0, 10, 10);
        runMessagesFor (std::chrono::milliseconds (10));
        ASSERT_FALSE (standIn.isStandingIn()) << "after " << (i + 1) * 10 << " ms on screen, with " << blanks << " blanks reported";
    }

    EXPECT_GE (blanks, 10) << "the display reported too few blanks for this test to mean anything";
}

TEST (VBlankStandIn, LeavesTheWindowsDrawingAsItWas)
{
    // The stand-in watches the window's repaints through the window's cached image, which
    // draws the window whenever its parent draws it.
    struct Drawing : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::darkslategrey);
            g.setColour (juce::Colours::orange);
            g.drawEllipse (getLocalBounds().toFloat().reduced (10.5f), 3.0f);
        }
    };

    juce::Component parent;
    Drawing window;
    juce::Label child ({}, "Depth");
    parent.setSize (220, 120);
    parent.addAndMakeVisible (window);
    window.setBounds (10, 10, 200, 100);
    window.addAndMakeVisible (child);
    child.setBounds (50, 40, 100, 20);

    const auto drawn = [&] (float scale) { return parent.createComponentSnapshot (parent.getLocalBounds(), true, scale); };
    const juce::Image without[] = { drawn (1.0f), drawn (2.0f) };
    VBlankStandIn standIn (window);

    for (const auto& plain : without)
    {
        const auto with = drawn ((float) plain.getWidth() / 220.0f);

        for (int y = 0; y < plain.getHeight(); ++y)
            for (int x = 0; x < plain.getWidth(); ++x)
                ASSERT_EQ (with.getPixelAt (x, y).getARGB(), plain.getPixelAt (x, y).getARGB()) << x << "," << y;
    }
}

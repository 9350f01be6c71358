#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The parameter tree and the editor need the framework's message machinery, even
// where a test never runs the message loop.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

// A host that removes the plug-in on a thread of its own (as LV2 hosts do) at the moment the
// plug-in's message thread is busy bringing the host's automation to the parameters: the
// removal waits until that work is done, and nothing it touches is gone before. Meant for
// AddressSanitizer and ThreadSanitizer too.

#include "editor/EditorHarness.h"
#include "processor/ParameterIDs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vesmire::test;
using namespace std::chrono_literals;

namespace
{
/** Hears a parameter change on the message thread, and lingers there. */
struct Lingering : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override
    {
        if (inside.exchange (true))
            return;

        std::this_thread::sleep_for (300ms);
        removedMeanwhile = removed.load();
    }

    void parameterGestureChanged (int, bool) override {}

    std::atomic<bool> inside { false }, removed { false }, removedMeanwhile { false };
};
} // namespace

TEST (Teardown, RemovalOnAnotherThreadWaitsForTheMessageThreadToFinishWithThePlugIn)
{
    for (int round = 0; round < 3; ++round)
    {
        auto processor = makeProcessor();
        Lingering listener;
        processor->parameterTree.getParameter (ParameterIDs::all[1])->addListener (&listener);

        // The host moves Depth on its processing thread; the plug-in's message thread brings
        // the value over to the parameter a moment later.
        using vesmire::BlockEvent;
        vesmire::BlockEvents<1, 0> events;
        events.add (BlockEvent::valueAt (0, 1, 0.3 + 0.1 * round, BlockEvent::Kind::normalisedValue));
        auto buffer = makeNoiseAndTonesBuffer (2, 256, 48000.0);
        vesmire::AudioBlock block;
        block.inputs = buffer.getArrayOfReadPointers();
        block.outputs = buffer.getArrayOfWritePointers();
        block.channels = 2;
        block.numSamples = 256;
        ASSERT_TRUE (processor->getEntryPoints().audio.process (block, events.list()));

        std::thread host ([&]
        {
            while (! listener.inside)
                std::this_thread::sleep_for (1ms);

            processor.reset();
            listener.removed = true;
        });

        // This thread is the plug-in's message thread.
        const auto until = std::chrono::steady_clock::now() + 20s;

        while (! listener.removed && std::chrono::steady_clock::now() < until)
        {
            deliverPendingMessages();
            std::this_thread::sleep_for (1ms);
        }

        host.join();
        EXPECT_TRUE (listener.inside);
        EXPECT_FALSE (listener.removedMeanwhile) << "the plug-in went while its message thread was still at work on it";
    }
}

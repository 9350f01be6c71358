// Built into its own program: it replaces the heap functions to count allocations.

#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace vesmire::test;

namespace
{
/** Renders through the processor, counting allocations inside processBlock only. */
long allocationsWhileProcessing (int channels, std::vector<int> blockSizes, const std::function<void (VesmireAudioProcessor&, FakePlayHead&, int)>& automate)
{
    // One processor serves the whole run, so state built up in earlier blocks carries into later
    // ones.
    auto processor = makeProcessor (48000.0, channels);
    FakePlayHead host;
    host.bpm = 120.0;
    processor->setPlayHead (&host);

    auto buffer = makeNoiseAndTonesBuffer (channels, 48000, 48000.0);
    juce::MidiBuffer midi;
    long total = 0;

    // The sizes are taken in rotation until the buffer is used up: { 512, 64, 0, 7 } gives starts
    // 0, 512, 576, 576 and 583. A zero size moves block on but not start, so a list needs at least
    // one positive size or the loop would never end.
    for (int start = 0, block = 0; start < buffer.getNumSamples(); ++block)
    {
        const auto size = std::min (blockSizes[(size_t) block % blockSizes.size()], buffer.getNumSamples() - start);
        // Runs before the counter opens, so whatever the parameter and tempo changes allocate is
        // not charged to processBlock.
        automate (*processor, host, block);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, start, size);

        {
            const ScopedAllocationCount count;
            processor->processBlock (view, midi);
            total += count.count();
        }

        start += size;
    }

    return total;
}

void moveEverything (VesmireAudioProcessor& p, FakePlayHead& host, int step)
{
    setParameters (p, sweepEveryParameter (step));
    // Tempos run from 60 to 179 and start again at step 120.
    host.bpm = 60.0 + step % 120;
}
} // namespace

TEST (NoAllocation, ProcessBlockNeverTouchesTheHeap)
{
    // The counter itself works: a vector allocates.
    {
        // Without this check, the zeros expected below would also pass with a counter that counts
        // nothing.
        const ScopedAllocationCount count;
        std::vector<int> v (100);
        EXPECT_GT (count.count(), 0);
    }

    const auto noMoves = [] (VesmireAudioProcessor&, FakePlayHead&, int) {};

    for (const auto channels : { 1, 2 })
    {
        EXPECT_EQ (allocationsWhileProcessing (channels, { 512, 64, 0, 7 }, noMoves), 0) << channels << " channels, static";
        EXPECT_EQ (allocationsWhileProcessing (channels, { 256, 100 }, moveEverything), 0) << channels << " channels, moved every block";
        EXPECT_EQ (allocationsWhileProcessing (channels, { 1 }, moveEverything), 0) << channels << " channels, moved every sample";
    }
}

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
    auto processor = makeProcessor (48000.0, channels);
    FakePlayHead host;
    host.bpm = 120.0;
    processor->setPlayHead (&host);

    auto buffer = makeNoiseAndTones (channels, 48000, 48000.0);
    juce::MidiBuffer midi;
    long total = 0;

    for (int start = 0, block = 0; start < buffer.getNumSamples(); ++block)
    {
        const auto size = std::min (blockSizes[(size_t) block % blockSizes.size()], buffer.getNumSamples() - start);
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
    setParameter (p, "modRate", 0.1f + (float) (step % 97) * 0.1f);
    setParameter (p, "depth", (float) (step % 89) * 30.0f);
    setParameter (p, "lowCut", 20.0f + (float) (step % 83) * 10.0f);
    setParameter (p, "blend", (float) (step % 79));
    setParameter (p, "volume", -6.0f + (float) (step % 73) * 0.1f);
    setParameter (p, "antialiasFrequency", 200.0f + (float) (step % 71) * 250.0f);
    setParameter (p, "crossoverLevel", (float) (step % 67));
    setParameter (p, "tempoScale", (float) (1 + step % 14));
    setParameter (p, "sine", (step / 50) % 2 == 0 ? 1.0f : 0.0f);
    setParameter (p, "triangle", (step / 70) % 2 == 0 ? 0.0f : 1.0f);
    host.bpm = 60.0 + step % 120;
}
} // namespace

TEST (NoAllocation, ProcessBlockNeverTouchesTheHeap)
{
    // The counter itself works: a vector allocates.
    {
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

// Prints the size of one processor object and the heap a prepared instance holds.

#include "processor/VesmireAudioProcessor.h"
#include "support/AllocationCounter.h"

#include <cstdio>

// Takes heap readings before construction, after it and after prepareToPlay, and prints the
// differences for two sample rates. Each processor is destroyed before the next rate's first
// reading, so the rows do not add up.
int main()
{
    const juce::ScopedJuceInitialiser_GUI framework;
    std::printf ("sizeof (VesmireAudioProcessor): %zu bytes\n", sizeof (VesmireAudioProcessor));

    for (const auto rate : { 48000.0, 192000.0 })
    {
        const auto before = vesmire::test::liveHeapBytes();
        auto processor = std::make_unique<VesmireAudioProcessor>();
        const auto constructed = vesmire::test::liveHeapBytes();
        processor->prepareToPlay (rate, 512);
        const auto prepared = vesmire::test::liveHeapBytes();

        // The object itself lives on the heap, so its size is subtracted to leave what
        // construction allocated besides it.
        std::printf ("at %6.0f Hz: %lld bytes on the heap in all (object %zu, parameters and framework state %lld, delay lines %lld)\n",
                     rate, prepared - before, sizeof (VesmireAudioProcessor),
                     constructed - before - (long long) sizeof (VesmireAudioProcessor), prepared - constructed);
    }

    return 0;
}

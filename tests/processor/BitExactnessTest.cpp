/*
 * Plays the same input through the shipped processor and a reference engine in step and requires
 * their outputs to agree sample for sample. A Scenario fixes the channel count, the cycle of block
 * sizes and what moves between blocks, and one helper runs it on both sides. Parameters come from
 * one shared tree, while each side has its own play head that must be changed alike. The last two
 * tests leave the reference out and feed the processor non-finite, huge and denormal samples.
 */
#include "support/ProcessorHarness.h"
#include "support/ReferenceEngine.h"

#include <gtest/gtest.h>

using namespace vesmire::test;

namespace
{
constexpr double fs = 48000.0;

/** Automation that moves parameters; called before every block of both engines
    with the same (block index, start) so both see the same values. */
using Automation = std::function<void (juce::AudioProcessor&, int blockIndex, int start)>;

struct Scenario
{
    const char* name;
    int channels;
    // A zero entry is fine because the block index still moves on, but at least one entry must be
    // positive, or the loop over the input would never end.
    std::vector<int> blockSizes; // cycled through
    Automation automate;
    std::optional<double> bpm;
    std::function<void (FakePlayHead&, int start)> tempoChanges = {};
};

// Both sides start from copies of one input and are compared only after the whole length has run,
// so a difference in state that shows up late is still caught.
void expectShippedMatchesReference (const Scenario& s, int length = 3 * 48000)
{
    auto shipped = makeProcessor (fs, s.channels);
    // The reference reads the same parameter tree, so both always see the same values.
    ReferenceEngine reference (shipped->parameterTree);
    reference.prepare (fs);

    FakePlayHead shippedHost, referenceHost;
    shippedHost.bpm = referenceHost.bpm = s.bpm;
    shipped->setPlayHead (&shippedHost);
    reference.setPlayHead (&referenceHost);

    const auto input = makeNoiseAndTones (s.channels, length, fs, 11, 0.9f);
    auto shippedOut = input;
    auto referenceOut = input;
    juce::MidiBuffer midi;
    const auto layoutChannels = s.channels;

    for (int start = 0, blockIndex = 0; start < length; ++blockIndex)
    {
        // The index wraps round the list and the last block is cut to the samples left. With { 64,
        // 512, 128 }, block 4 takes 512 samples again.
        const auto size = std::min (s.blockSizes[(size_t) blockIndex % s.blockSizes.size()], length - start);

        if (s.automate)
            s.automate (*shipped, blockIndex, start);

        // Tempo lives in the play heads and not in the parameter tree, so it has to be set on
        // both, or the two sides would run at different tempos.
        if (s.tempoChanges)
        {
            s.tempoChanges (shippedHost, start);
            s.tempoChanges (referenceHost, start);
        }

        // These buffers own no samples: they point into the output arrays at start, so processing
        // in place writes the result straight into the full-length signals.
        juce::AudioBuffer<float> a (shippedOut.getArrayOfWritePointers(), s.channels, start, size);
        juce::AudioBuffer<float> b (referenceOut.getArrayOfWritePointers(), s.channels, start, size);
        shipped->processBlock (a, midi);
        reference.process (b, layoutChannels, layoutChannels);
        start += size;
    }

    EXPECT_EQ (firstDifference (shippedOut, referenceOut), -1) << s.name;
}

/** Deterministic sweeps across each parameter's whole range. */
float sweep (int step, float lo, float hi, int period)
{
    // Dividing by period - 1 makes t reach exactly 1 on the last step, so period must be at least
    // 2. With period 97, step 48 gives t = 0.5 and the value hi, while steps 96 and 97 both give
    // lo.
    const auto t = (float) (step % period) / (float) (period - 1);
    return lo + (hi - lo) * (t < 0.5f ? 2.0f * t : 2.0f - 2.0f * t);
}

// The sweep periods are different primes, so the parameters drift against each other and keep
// meeting in new combinations instead of repeating a short common cycle.
void moveEveryParameter (juce::AudioProcessor& p, int step)
{
    setParameter (p, "modRate", sweep (step, 0.1f, 10.0f, 97));
    setParameter (p, "depth", sweep (step, 0.0f, 3000.0f, 89));
    setParameter (p, "lowCut", sweep (step, 20.0f, 1000.0f, 83));
    setParameter (p, "blend", sweep (step, 0.0f, 100.0f, 79));
    setParameter (p, "volume", sweep (step, -6.0f, 6.0f, 73));
    setParameter (p, "antialiasFrequency", sweep (step, 200.0f, 20000.0f, 71));
    setParameter (p, "crossoverLevel", sweep (step, 0.0f, 100.0f, 67));
    setParameter (p, "lfoPhase", sweep (step, 0.0f, 180.0f, 61));
    // The unequal switch lengths reach all four shape states: sine alone for steps 0 to 49,
    // neither for 50 to 69, triangle alone for 70 to 99 and both for 100 to 139.
    setParameter (p, "sine", (step / 50) % 2 == 0 ? 1.0f : 0.0f);
    setParameter (p, "triangle", (step / 70) % 2 == 0 ? 0.0f : 1.0f);
}
} // namespace

TEST (BitExactness, StaticParametersStereoAndMono)
{
    expectShippedMatchesReference ({ "stereo defaults", 2, { 512 }, {} });
    expectShippedMatchesReference ({ "mono defaults", 1, { 512 }, {} });
    // The cycle mixes single samples, an empty block and a block of 4096. The settings move once,
    // before the first sample, and then stay put.
    expectShippedMatchesReference ({ "stereo odd blocks", 2, { 1, 7, 64, 4096, 0, 333 }, [] (auto& p, int block, int) {
                                        if (block == 0)
                                        {
                                            setParameter (p, "depth", 3000.0f);
                                            setParameter (p, "antialiasFrequency", 7000.0f);
                                            setParameter (p, "lowCut", 400.0f);
                                        }
                                    } });
}

TEST (BitExactness, ParametersAutomatedEveryBlock)
{
    for (const auto channels : { 1, 2 })
        expectShippedMatchesReference ({ "per block", channels, { 64, 512, 128 }, [] (auto& p, int block, int) { moveEveryParameter (p, block); } });
}

TEST (BitExactness, ParametersAutomatedEverySample)
{
    for (const auto channels : { 1, 2 })
        expectShippedMatchesReference ({ "per sample", channels, { 1 }, [] (auto& p, int block, int) { moveEveryParameter (p, block); } }, 48000);
}

TEST (BitExactness, TempoSyncWithTempoChanges)
{
    for (const auto channels : { 1, 2 })
    {
        expectShippedMatchesReference ({ "tempo", channels, { 256, 100, 1 }, [] (auto& p, int block, int) {
                                            // The scale steps through 2 to 14, staying 40 blocks
                                            // on each value.
                                            setParameter (p, "tempoScale", (float) (2 + (block / 40) % 13));
                                        },
                                         120.0,
                                         [] (FakePlayHead& host, int start) { host.bpm = 60.0 + (start / 9600) * 17.5; } });
    }
}

TEST (BitExactness, NonFiniteInputEntersAsSilence)
{
    auto withGarbage = makeProcessor();
    auto withZeros = makeProcessor();
    auto input = makeNoiseAndTones (2, 9600, fs);
    auto zeros = input;

    const float garbage[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };

    for (int n = 1000; n < 1300; ++n)
    {
        // Channel and kind of garbage cycle with periods 2 and 3, so each channel receives all
        // three kinds, 50 times each over the 300 samples.
        input.setSample (n % 2, n, garbage[n % 3]);
        zeros.setSample (n % 2, n, 0.0f);
    }

    render (*withGarbage, input, 256);
    render (*withZeros, zeros, 256);
    EXPECT_TRUE (identical (input, zeros));

    // Equality alone would not show that the shared result is finite, so that is checked
    // separately.
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < input.getNumSamples(); ++n)
            ASSERT_TRUE (std::isfinite (input.getSample (c, n)));
}

TEST (BitExactness, HugeAndDenormalInputStaysFinite)
{
    // The large values are finite, but their squares overflow a float. The small ones lie below
    // the normal float range.
    for (const auto value : { 1.0e30f, -1.0e30f, std::numeric_limits<float>::denorm_min(), 1.0e-40f })
    {
        auto processor = makeProcessor();
        juce::AudioBuffer<float> buffer (2, 4800);

        // One sample in seven has the opposite sign, which leaves a strong constant offset as well
        // as fast changes.
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 4800; ++n)
                buffer.setSample (c, n, (n % 7 == 0) ? value : -value);

        render (*processor, buffer, 480);
        bool finite = true;

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 4800; ++n)
                finite = finite && std::isfinite (buffer.getSample (c, n));

        EXPECT_TRUE (finite) << value;
    }
}

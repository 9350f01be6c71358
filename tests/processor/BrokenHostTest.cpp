// What a broken host may do to the processor: process before preparing it, prepare it
// at sample rates no audio runs at, and hand it buffers with fewer channels than the
// layout it agreed to. The sanitizer build runs these too.

#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vesmire::test;

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();

bool silent (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            if (buffer.getSample (c, n) != 0.0f)
                return false;

    return true;
}

juce::AudioBuffer<float> renderedAt (VesmireAudioProcessor& processor)
{
    auto buffer = makeNoiseAndTonesBuffer (2, 4800, 48000.0);
    render (processor, buffer, 480);
    return buffer;
}
} // namespace

TEST (SampleRates, SilentUntilPreparedAtASupportedRate)
{
    const auto expected = renderedAt (*makeProcessor (48000.0));

    VesmireAudioProcessor neverPrepared;
    EXPECT_TRUE (silent (renderedAt (neverPrepared)));

    for (const auto rate : { 0.0, -1.0, -30.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), inf, -inf,
                             1.0, 999.0, 1.0e6 + 1.0, 1.0e12, 4294967295.0 })
    {
        auto processor = makeProcessor (48000.0);
        processor->prepareToPlay (rate, 512);
        EXPECT_TRUE (silent (renderedAt (*processor))) << rate;

        // A real rate afterwards works as if nothing had happened.
        processor->prepareToPlay (48000.0, 512);
        EXPECT_TRUE (identical (renderedAt (*processor), expected)) << rate;
    }

    for (const auto rate : { 1000.0, 8000.0, 1.0e6 })
    {
        auto processor = makeProcessor (rate);
        const auto output = renderedAt (*processor);
        EXPECT_FALSE (silent (output)) << rate;
        EXPECT_TRUE (allFinite (output)) << rate;
    }
}

TEST (ChannelCounts, NeverTouchesAChannelTheBufferDoesNotHave)
{
    // The layout says stereo; the buffers say otherwise.
    auto processor = makeProcessor (48000.0, 2);
    juce::MidiBuffer midi;

    auto mono = makeNoiseAndTonesBuffer (1, 512, 48000.0);
    processor->processBlock (mono, midi);
    EXPECT_TRUE (allFinite (mono));

    juce::AudioBuffer<float> none (0, 512);
    processor->processBlock (none, midi);

    // A stereo layout processing one channel sounds as the mono layout does.
    auto monoLayout = makeProcessor (48000.0, 1);
    auto fromMonoLayout = makeNoiseAndTonesBuffer (1, 512, 48000.0);
    monoLayout->processBlock (fromMonoLayout, midi);
    auto fromStereoLayout = makeNoiseAndTonesBuffer (1, 512, 48000.0);
    makeProcessor (48000.0, 2)->processBlock (fromStereoLayout, midi);
    EXPECT_TRUE (identical (fromStereoLayout, fromMonoLayout));
}

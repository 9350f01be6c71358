/*
 * Checks the processor against itself: the same input is rendered under different settings, block
 * sizes or histories, and the outputs must be identical, differ, or add up in a known ratio. Most
 * renders go through renderWith, which builds a new processor each time, so that no state leaks
 * from one render to the next. Tests that need a change in mid-stream drive render themselves and
 * act in its callback, which receives the start of the block about to run. Where outputs must
 * match, the comparison is usually exact, and the mixing tests allow only a small relative error.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace vesmire::test;

namespace
{
constexpr double fs = 48000.0;
constexpr int length = 24000;

// Settings are applied before the first block, so they hold for the whole render. The input is
// copied because render works in place, and channels must agree with the input's channel count.
juce::AudioBuffer<float> renderWith (const std::vector<std::pair<const char*, float>>& settings,
                                     const juce::AudioBuffer<float>& input, int blockSize = 256, int channels = 2)
{
    auto processor = makeProcessor (fs, channels);

    for (const auto& [id, value] : settings)
        setParameter (*processor, id, value);

    auto buffer = input;
    render (*processor, buffer, blockSize);
    return buffer;
}

// Takes the largest absolute sample over all channels.
float peak (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, buffer.getNumSamples());
}

/** Largest difference between a and (first + scale * second), relative to a's peak. */
float linearMismatch (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& first, const juce::AudioBuffer<float>& second, float scale)
{
    // The result is a fraction of a's peak, so one tolerance suits loud and quiet renders. A
    // silent a divides by zero, and the EXPECT_LT around it then fails.
    float worst = 0.0f;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int n = 0; n < a.getNumSamples(); ++n)
            worst = std::max (worst, std::abs (a.getSample (c, n) - (first.getSample (c, n) + scale * second.getSample (c, n))));

    return worst / peak (a);
}
} // namespace

TEST (Engine, OutputDoesNotDependOnBlockSize)
{
    const auto input = makeNoiseAndTones (2, length, fs);
    // Blocks of one sample serve as the yardstick. Sizes 7 and 4096 do not divide 24000, so they
    // also leave a remainder at the end.
    const auto reference = renderWith ({}, input, 1);

    for (const auto blockSize : { 7, 64, 4096 })
        EXPECT_EQ (firstDifference (renderWith ({}, input, blockSize), reference), -1) << blockSize;
}

TEST (Engine, EmptyBlockChangesNothing)
{
    const auto input = makeNoiseAndTones (2, 4096, fs);
    auto processor = makeProcessor();
    auto buffer = input;
    // The empty block goes to the same processor between real ones, so any state it moved would
    // show in the samples that follow.
    render (*processor, buffer, 512, [&] (int) {
        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        processor->processBlock (empty, midi);
    });

    EXPECT_TRUE (identical (buffer, renderWith ({}, input, 512)));
}

TEST (Engine, PreparingTwiceEqualsOnceAndCutsTheTail)
{
    const auto input = makeNoiseAndTones (2, 8192, fs);
    const auto once = renderWith ({}, input);

    auto processor = makeProcessor();
    // Unrelated audio fills the processor's state first. If preparing left any of it behind, the
    // output would differ from that of a new processor.
    auto earlier = makeNoiseAndTones (2, 3000, fs, 9);
    render (*processor, earlier, 300);
    processor->prepareToPlay (fs, 512);
    processor->prepareToPlay (fs, 512);

    auto buffer = input;
    render (*processor, buffer, 256);
    EXPECT_TRUE (identical (buffer, once));
}

TEST (Engine, MonoRunsTheRightChainAndFeedsItAcross)
{
    // Feeding the same signal to both stereo inputs should give a left output equal to the mono
    // one, byte for byte.
    const auto mono = makeNoiseAndTones (1, length, fs);
    juce::AudioBuffer<float> dualMono (2, length);
    dualMono.copyFrom (0, 0, mono, 0, 0, length);
    dualMono.copyFrom (1, 0, mono, 0, 0, length);

    const auto monoOut = renderWith ({}, mono, 256, 1);
    const auto stereoOut = renderWith ({}, dualMono, 256, 2);

    EXPECT_EQ (std::memcmp (monoOut.getReadPointer (0), stereoOut.getReadPointer (0), sizeof (float) * length), 0);

    // Without the cross-feed the right chain's 180 degree tap no longer reaches the mono output.
    const auto monoNoCross = renderWith ({ { "crossoverLevel", 0.0f } }, mono, 256, 1);
    EXPECT_NE (std::memcmp (monoOut.getReadPointer (0), monoNoCross.getReadPointer (0), sizeof (float) * length), 0);
}

TEST (Engine, WithoutCrossFeedEachOutputHearsOnlyItsOwnInput)
{
    auto input = makeNoiseAndTones (2, length, fs);
    auto otherRight = input;
    // Only the right input changes, so any difference in the left output must have crossed over
    // from the right.
    otherRight.copyFrom (1, 0, makeNoiseAndTones (1, length, fs, 5), 0, 0, length);

    const auto a = renderWith ({ { "crossoverLevel", 0.0f } }, input);
    const auto b = renderWith ({ { "crossoverLevel", 0.0f } }, otherRight);
    EXPECT_EQ (std::memcmp (a.getReadPointer (0), b.getReadPointer (0), sizeof (float) * length), 0);

    // The same pair at the default cross-feed must differ, which shows that the equality above
    // comes from the setting and not from inputs that are too alike.
    const auto c = renderWith ({}, input);
    const auto d = renderWith ({}, otherRight);
    EXPECT_NE (std::memcmp (c.getReadPointer (0), d.getReadPointer (0), sizeof (float) * length), 0);
}

TEST (Engine, BlendAndCrossFeedMixLinearly)
{
    const auto input = makeNoiseAndTones (2, length, fs);
    const auto dryOnly = renderWith ({ { "blend", 0.0f } }, input);
    const auto wetOnly = renderWith ({ { "blend", 100.0f } }, input);

    // dry 1 / wet 0.5, dry 1 / wet 1, dry 0.5 / wet 1
    EXPECT_LT (linearMismatch (renderWith ({ { "blend", 25.0f } }, input), dryOnly, wetOnly, 0.5f), 1e-5f);
    EXPECT_LT (linearMismatch (renderWith ({ { "blend", 50.0f } }, input), dryOnly, wetOnly, 1.0f), 1e-5f);
    // Past the middle the wet part stays at full level and the dry part shrinks, so the two
    // renders swap places in the call.
    EXPECT_LT (linearMismatch (renderWith ({ { "blend", 75.0f } }, input), wetOnly, dryOnly, 0.5f), 1e-5f);

    // The wet path starts four milliseconds late, so a wet-only output starts silent.
    auto impulse = juce::AudioBuffer<float> (2, 1000);
    // A new AudioBuffer does not have its samples set to zero, so it is cleared before the impulse
    // goes in.
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    impulse.setSample (1, 0, 1.0f);
    const auto wetImpulse = renderWith ({ { "blend", 100.0f } }, impulse);
    // Four milliseconds at 48000 Hz are 192 samples, so checking the first 190 stops just short of
    // the earliest wet sample.
    EXPECT_EQ (wetImpulse.getMagnitude (0, 190), 0.0f);
    EXPECT_GT (renderWith ({ { "blend", 0.0f } }, impulse).getMagnitude (0, 10), 0.1f);

    const auto noCross = renderWith ({ { "crossoverLevel", 0.0f } }, input);
    const auto fullCross = renderWith ({ { "crossoverLevel", 100.0f } }, input);
    // Subtracting the render without cross-feed from the one at full level leaves the cross-fed
    // part alone. The default render must then equal noCross plus 0.2 of that part, which ties
    // this check to a default crossoverLevel of 20 out of 100.
    const auto crossPart = [&] {
        auto b = fullCross;
        for (int c = 0; c < 2; ++c)
            b.addFrom (c, 0, noCross, c, 0, length, -1.0f);
        return b;
    }();
    EXPECT_LT (linearMismatch (renderWith ({}, input), noCross, crossPart, 0.2f), 1e-5f);
}

TEST (Engine, VolumeScalesTheOutputInDecibels)
{
    const auto input = makeNoiseAndTones (2, length, fs);
    const auto unity = renderWith ({ { "volume", 0.0f } }, input);
    juce::AudioBuffer<float> silent (2, length);
    silent.clear();

    // Each gain is 10 to the power db / 20, so 6 dB gives 1.9952623. With silence as the first
    // signal, linearMismatch reduces to comparing the render with gain times unity.
    for (const auto& [db, gain] : { std::pair { 6.0f, 1.9952623f }, { -6.0f, 0.50118723f }, { 2.5f, 1.3335214f } })
        EXPECT_LT (linearMismatch (renderWith ({ { "volume", db } }, input), silent, unity, gain), 1e-6f) << db;
}

TEST (Engine, DepthZeroHoldsTheDelayStill)
{
    const auto input = makeNoiseAndTones (2, length, fs);
    const auto still = renderWith ({ { "depth", 0.0f } }, input);
    // With no depth, neither the rate nor the shape may alter a single sample. The next line is
    // the counterpart: at the default depth the rate does matter.
    EXPECT_TRUE (identical (still, renderWith ({ { "depth", 0.0f }, { "modRate", 9.0f }, { "sine", 0.0f }, { "triangle", 1.0f } }, input)));
    EXPECT_FALSE (identical (renderWith ({}, input), renderWith ({ { "modRate", 9.0f } }, input)));
}

TEST (Engine, ParameterChangeReachesTheNextSample)
{
    const auto input = makeNoiseAndTones (2, 2000, fs);
    const auto loud = renderWith ({ { "volume", 6.0f } }, input);

    auto processor = makeProcessor();
    auto buffer = input;
    // Blocks of one sample let the callback act exactly before sample 1000.
    render (*processor, buffer, 1, [&] (int start) {
        if (start == 1000)
            setParameter (*processor, "volume", 6.0f);
    });

    const auto quiet = renderWith ({}, input);
    EXPECT_EQ (std::memcmp (buffer.getReadPointer (0), quiet.getReadPointer (0), 1000 * sizeof (float)), 0);
    // From sample 1000 on, the output must equal a render that was loud from the start. That holds
    // only if volume applies at once, without a ramp, and leaves no trace in the state behind it.
    EXPECT_EQ (std::memcmp (buffer.getReadPointer (0) + 1000, loud.getReadPointer (0) + 1000, 1000 * sizeof (float)), 0);
}

TEST (Engine, ShapeSwitchesSelectSineOverTriangleAndHoldWhenBothOff)
{
    const auto input = makeNoiseAndTones (2, length, fs);
    const auto sine = renderWith ({}, input);
    const auto triangle = renderWith ({ { "sine", 0.0f }, { "triangle", 1.0f } }, input);
    EXPECT_FALSE (identical (sine, triangle));
    // With both switches on, sine wins.
    EXPECT_TRUE (identical (sine, renderWith ({ { "triangle", 1.0f } }, input)));
    // With both off from the first sample there is no earlier choice to hold, and the result is
    // the sine render.
    EXPECT_TRUE (identical (sine, renderWith ({ { "sine", 0.0f } }, input)));

    auto processor = makeProcessor();
    setParameter (*processor, "sine", 0.0f);
    setParameter (*processor, "triangle", 1.0f);
    auto held = input;
    // The block size must divide 1000, or the callback would never see that start. Once triangle
    // goes off too, the render must carry on as if it had stayed on.
    render (*processor, held, 100, [&] (int start) {
        if (start == 1000)
            setParameter (*processor, "triangle", 0.0f);
    });
    EXPECT_TRUE (identical (held, triangle));
}

TEST (Engine, StaysFiniteAndBoundedAtEveryRateAndExtreme)
{
    // The empty entry runs the defaults. The 20000 Hz antialiasFrequency lies above half the
    // sample rate for the rates up to 32000 Hz, which is where a filter is hardest to keep stable.
    const std::vector<std::vector<std::pair<const char*, float>>> extremes = {
        {},
        { { "antialiasFrequency", 20000.0f }, { "lowCut", 1000.0f }, { "depth", 3000.0f }, { "modRate", 10.0f }, { "volume", 6.0f }, { "crossoverLevel", 100.0f } },
        { { "antialiasFrequency", 200.0f }, { "lowCut", 20.0f }, { "depth", 0.0f }, { "modRate", 0.1f }, { "volume", -6.0f }, { "blend", 100.0f } },
        { { "antialiasFrequency", 20000.0f }, { "depth", 3000.0f }, { "blend", 0.0f }, { "sine", 0.0f }, { "triangle", 1.0f }, { "volume", 6.0f } },
    };

    for (const auto rate : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 })
    {
        // The cast comes before the division, so this is half a second rounded down: 11025 Hz
        // gives 5512 samples.
        const auto samples = (int) rate / 2;
        // The fixed seed is set anew for each rate, so a failure can be repeated without running
        // the rates before it.
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        juce::AudioBuffer<float> loud (2, samples);

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < samples; ++n)
                loud.setSample (c, n, noise (rng));

        for (size_t e = 0; e < extremes.size(); ++e)
        {
            auto processor = makeProcessor (rate);

            for (const auto& [id, value] : extremes[e])
                setParameter (*processor, id, value);

            auto buffer = loud;
            render (*processor, buffer, 512);

            // Collecting the result in one flag gives a single message for each rate and setting
            // instead of one for each bad sample.
            bool finite = true;

            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < samples; ++n)
                    finite = finite && std::isfinite (buffer.getSample (c, n));

            EXPECT_TRUE (finite) << rate << " Hz, setting " << e;
            // The input stays within 1 and the 6 dB volume roughly doubles it, so 16 leaves room
            // for the mix and filters to add up while still catching runaway growth.
            EXPECT_LT (peak (buffer), 16.0f) << rate << " Hz, setting " << e;
        }
    }
}

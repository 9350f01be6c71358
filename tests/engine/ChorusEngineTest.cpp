/*
 * Renders generated signals through the chorus engine and mostly judges it by comparing two
 * outputs that should match, or that should differ once a setting matters. Most renders go through
 * renderThroughEngine, which prepares a fresh engine and hands it the settings before each block,
 * so nothing carries over between two renders. Tests that drive an engine by hand call prepare,
 * then setSettings, then process. Mixes that round differently are compared by linearMismatch with
 * a small tolerance instead of sample for sample.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

using namespace vesmire;
using namespace vesmire::test;

namespace
{
constexpr double fs = 48000.0;
// Half a second at 48000 frames per second.
constexpr int length = 24000;

/** The largest magnitude in the first count frames of every channel (all of them by default). */
float peak (const Signal& signal, int count = std::numeric_limits<int>::max())
{
    // An empty signal gives 0. A NaN sample is skipped, because std::max keeps its first argument
    // when the comparison is false, so a peak limit alone does not prove an output finite.
    float largest = 0.0f;

    for (int c = 0; c < signal.numChannels(); ++c)
        for (int n = 0; n < std::min (count, signal.numSamples()); ++n)
            largest = std::max (largest, std::abs (signal.channel (c)[n]));

    return largest;
}

/** Largest difference between a and (first + scale * second), relative to a's peak. */
float linearMismatch (const Signal& a, const Signal& first, const Signal& second, float scale)
{
    // Both other signals need at least a's channels and frames. Example: a worst difference of
    // 0.000001 against a peak of 0.5 gives 0.000002. If a is silent the division gives NaN or
    // infinity, which fails a less-than check.
    float worst = 0.0f;

    for (int c = 0; c < a.numChannels(); ++c)
        for (int n = 0; n < a.numSamples(); ++n)
            worst = std::max (worst, std::abs (a.channel (c)[n] - (first.channel (c)[n] + scale * second.channel (c)[n])));

    return worst / peak (a);
}

// A null value removes the variable, on either platform.
void setEnvironment (const char* name, const char* value)
{
#ifdef _WIN32
    // On Windows, setting an empty value is how _putenv_s removes a variable.
    _putenv_s (name, value != nullptr ? value : "");
#else
    if (value != nullptr)
        setenv (name, value, 1);
    else
        unsetenv (name);
#endif
}

// Compares bytes, so 0.0 and -0.0 count as different. The length comes from a, and b must hold at
// least as many frames.
bool sameChannel (const Signal& a, const Signal& b, int channel)
{
    return std::memcmp (a.channel (channel), b.channel (channel), sizeof (float) * (size_t) a.numSamples()) == 0;
}
} // namespace

TEST (ChorusEngine, OutputDoesNotDependOnBlockSize)
{
    const auto input = makeNoiseAndTones (2, length, fs);
    // One frame per block also sends the settings before each frame, so repeating equal settings
    // must not disturb the engine's state.
    const auto reference = renderThroughEngine (input, ChorusSettings {}, 1);

    // 7, 129 and 4096 do not divide 24000, so those renders end in a shorter block: with 7 the
    // last one has 4 frames. A result of -1 means no difference was found.
    for (const auto blockSize : { 7, 64, 129, 4096 })
        EXPECT_EQ (firstDifference (renderThroughEngine (input, ChorusSettings {}, blockSize), reference), -1) << blockSize;
}

TEST (ChorusEngine, ProcessesInPlace)
{
    const auto input = makeNoiseAndTones (2, length, fs);
    const auto settings = settingsWith (offDefaultValues);
    ChorusEngine engine;
    engine.prepare (fs);
    engine.setSettings (settings);
    auto buffer = input;

    // Input and output pointers are the same here, so the engine must read a frame before it
    // overwrites it. The 24 calls of 1000 frames cover the buffer exactly. The reference render
    // reads and writes separate buffers.
    for (int start = 0; start < length; start += 1000)
        engine.process (buffer.channel (0) + start, buffer.channel (1) + start, buffer.channel (0) + start, buffer.channel (1) + start, 1000);

    EXPECT_TRUE (identical (buffer, renderThroughEngine (input, settings, 1000)));
}

TEST (ChorusEngine, EmptyBlockChangesNothing)
{
    const auto input = makeNoiseAndTones (2, 4096, fs);
    ChorusEngine engine;
    engine.prepare (fs);
    engine.setSettings ({});
    auto output = input;

    for (int start = 0; start < input.numSamples(); start += 512)
    {
        // A count of zero comes before each real block, the first included. It must neither write
        // a sample nor advance the delay or the oscillator, or the following 512 frames would
        // differ from the reference.
        processBlock (engine, input, output, start, 0);
        processBlock (engine, input, output, start, 512);
    }

    EXPECT_TRUE (identical (output, renderThroughEngine (input, ChorusSettings {}, 512)));
}

TEST (ChorusEngine, PreparingTwiceEqualsOnceAndCutsTheTail)
{
    const auto input = makeNoiseAndTones (2, 8192, fs);
    ChorusEngine engine;
    engine.prepare (fs);
    engine.setSettings ({});
    const auto earlier = makeNoiseAndTones (2, 3000, fs, 9);
    auto scratch = earlier;
    // Fills the engine's history with other audio. Anything left of it after prepare would sound
    // in the later output.
    processBlock (engine, earlier, scratch, 0, 3000);

    engine.prepare (fs);
    engine.prepare (fs);
    auto output = input;
    // No setSettings follows the two prepares, so the engine must still run with settings equal to
    // the defaults. One block of 8192 frames matches the reference's block size.
    processBlock (engine, input, output, 0, input.numSamples());

    EXPECT_TRUE (identical (output, renderThroughEngine (input, ChorusSettings {}, 8192)));
}

TEST (ChorusEngine, MonoRunsTheRightChainAndFeedsItAcross)
{
    const auto mono = makeNoiseAndTones (1, length, fs);
    Signal dualMono (2, length);
    // Both channels carry the mono samples, which makes the left output comparable with a mono
    // render, where processBlock passes null for the right side.
    dualMono.channels = { mono.channels[0], mono.channels[0] };

    const auto monoOut = renderThroughEngine (mono, {});
    EXPECT_TRUE (sameChannel (monoOut, renderThroughEngine (dualMono, {}), 0));

    // Without the cross-feed the right chain's half-cycle-apart tap no longer reaches the mono output.
    EXPECT_FALSE (sameChannel (monoOut, renderThroughEngine (mono, { { ParameterIDs::crossoverLevel, 0.0f } }), 0));
}

TEST (ChorusEngine, WithoutCrossFeedEachOutputHearsOnlyItsOwnInput)
{
    const auto input = makeNoiseAndTones (2, length, fs);
    auto otherRight = input;
    // The left inputs stay equal and the right ones differ, so a difference in the left output can
    // come only from the right input.
    otherRight.channels[1] = makeNoiseAndTones (1, length, fs, 5).channels[0];

    const auto separate = settingsWith ({ { ParameterIDs::crossoverLevel, 0.0f } });
    EXPECT_TRUE (sameChannel (renderThroughEngine (input, separate), renderThroughEngine (otherRight, separate), 0));
    // The counter-check: at the default cross-feed the changed right input does reach the left
    // output, so the match above is not trivial.
    EXPECT_FALSE (sameChannel (renderThroughEngine (input, ChorusSettings {}), renderThroughEngine (otherRight, ChorusSettings {}), 0));
}

TEST (ChorusEngine, BlendAndCrossFeedMixLinearly)
{
    const auto input = makeNoiseAndTones (2, length, fs);
    // The ends of the blend range give the dry and the wet part alone. Up to 50 dry stays at 1 and
    // wet is blend / 50, so 25 gives 0.5. From 50 on wet stays at 1 and dry is (100 - blend) / 50,
    // so 75 gives 0.5.
    const auto dryOnly = renderThroughEngine (input, { { ParameterIDs::blend, 0.0f } });
    const auto wetOnly = renderThroughEngine (input, { { ParameterIDs::blend, 100.0f } });

    // dry 1 / wet 0.5, dry 1 / wet 1, dry 0.5 / wet 1
    EXPECT_LT (linearMismatch (renderThroughEngine (input, { { ParameterIDs::blend, 25.0f } }), dryOnly, wetOnly, 0.5f), 1e-5f);
    EXPECT_LT (linearMismatch (renderThroughEngine (input, { { ParameterIDs::blend, 50.0f } }), dryOnly, wetOnly, 1.0f), 1e-5f);
    // The operands swap places, because above the middle the wet part is whole and the dry part is
    // scaled.
    EXPECT_LT (linearMismatch (renderThroughEngine (input, { { ParameterIDs::blend, 75.0f } }), wetOnly, dryOnly, 0.5f), 1e-5f);

    // The wet path starts four milliseconds late, so a wet-only output starts silent.
    Signal impulse (2, 1000);
    impulse.channel (0)[0] = impulse.channel (1)[0] = 1.0f;
    // Four milliseconds at 48000 Hz are 192 frames, so the first 190 must be exactly zero.
    EXPECT_EQ (peak (renderThroughEngine (impulse, { { ParameterIDs::blend, 100.0f } }), 190), 0.0f);
    EXPECT_GT (peak (renderThroughEngine (impulse, { { ParameterIDs::blend, 0.0f } }), 10), 0.1f);

    const auto noCross = renderThroughEngine (input, { { ParameterIDs::crossoverLevel, 0.0f } });
    // Subtracting the render without cross-feed leaves just what full cross-feed adds. The default
    // settings should then equal noCross plus 0.2 of that part, a level of 20 out of 100.
    auto crossPart = renderThroughEngine (input, { { ParameterIDs::crossoverLevel, 100.0f } });

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < length; ++n)
            crossPart.channel (c)[n] -= noCross.channel (c)[n];

    EXPECT_LT (linearMismatch (renderThroughEngine (input, ChorusSettings {}), noCross, crossPart, 0.2f), 1e-5f);
}

TEST (ChorusEngine, VolumeScalesTheOutputInDecibels)
{
    const auto input = makeNoiseAndTones (2, length, fs);
    const auto unity = renderThroughEngine (input, { { ParameterIDs::volume, 0.0f } });
    const Signal silent (2, length);

    // The gain is 10 to the power of dB / 20: 2.5 dB gives 10^0.125, about 1.33352. With a silent
    // first operand, linearMismatch compares the output with gain times the unity render.
    for (const auto& [db, gain] : { std::pair { 6.0f, 1.9952623f }, { -6.0f, 0.50118723f }, { 2.5f, 1.3335214f } })
        EXPECT_LT (linearMismatch (renderThroughEngine (input, { { ParameterIDs::volume, db } }), silent, unity, gain), 1e-6f) << db;
}

TEST (ChorusEngine, DepthZeroHoldsTheDelayStill)
{
    const auto input = makeNoiseAndTones (2, length, fs);
    const auto still = renderThroughEngine (input, { { ParameterIDs::depth, 0.0f } });
    // Rate and shape act through the moving delay, so at depth zero changing them must not alter a
    // sample. The next check shows that the rate does matter at the default depth.
    EXPECT_TRUE (identical (still, renderThroughEngine (input, { { ParameterIDs::depth, 0.0f }, { ParameterIDs::modRate, 9.0f }, { ParameterIDs::sine, 0.0f }, { ParameterIDs::triangle, 1.0f } })));
    EXPECT_FALSE (identical (renderThroughEngine (input, ChorusSettings {}), renderThroughEngine (input, { { ParameterIDs::modRate, 9.0f } })));
}

TEST (ChorusEngine, ShapeSwitchesSelectSineOverTriangleAndHoldWhenBothOff)
{
    const auto input = makeNoiseAndTones (2, length, fs);
    const auto sine = renderThroughEngine (input, ChorusSettings {});
    const auto triangle = renderThroughEngine (input, { { ParameterIDs::sine, 0.0f }, { ParameterIDs::triangle, 1.0f } });
    EXPECT_FALSE (identical (sine, triangle));
    // With both switches on, sine wins. With both off from the start, as in the next check, the
    // engine also runs sine.
    EXPECT_TRUE (identical (sine, renderThroughEngine (input, { { ParameterIDs::triangle, 1.0f } })));
    EXPECT_TRUE (identical (sine, renderThroughEngine (input, { { ParameterIDs::sine, 0.0f } })));

    const auto held = renderThroughEngine (input, settingsWith ({ { ParameterIDs::sine, 0.0f }, { ParameterIDs::triangle, 1.0f } }), 100, fs,
                                           [] (int start, ChorusSettings& s)
                                           {
                                               // Blocks of 100 frames make 1000 a block start. From
                                               // there both switches are off, and the change lasts
                                               // because later blocks get the same settings object.
                                               // The triangle already running must go on, not fall
                                               // back to sine.
                                               if (start == 1000)
                                                   s.triangle = 0.0f;
                                           });
    EXPECT_TRUE (identical (held, triangle));
}

TEST (ChorusEngine, StaysFiniteAndBoundedAtEveryRateAndExtreme)
{
    const std::vector<std::vector<ParameterValue>> extremes = {
        {},
        { { ParameterIDs::antialiasFrequency, 20000.0f }, { ParameterIDs::lowCut, 1000.0f }, { ParameterIDs::depth, 3000.0f }, { ParameterIDs::modRate, 10.0f }, { ParameterIDs::volume, 6.0f }, { ParameterIDs::crossoverLevel, 100.0f } },
        { { ParameterIDs::antialiasFrequency, 200.0f }, { ParameterIDs::lowCut, 20.0f }, { ParameterIDs::depth, 0.0f }, { ParameterIDs::modRate, 0.1f }, { ParameterIDs::volume, -6.0f }, { ParameterIDs::blend, 100.0f } },
        { { ParameterIDs::antialiasFrequency, 20000.0f }, { ParameterIDs::depth, 3000.0f }, { ParameterIDs::blend, 0.0f }, { ParameterIDs::sine, 0.0f }, { ParameterIDs::triangle, 1.0f }, { ParameterIDs::volume, 6.0f } },
    };

    // At the low rates a 20000 Hz filter setting lies far above half the sample rate, which is
    // 4000 Hz at 8000 Hz, and the output must still stay bounded.
    for (const auto rate : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 })
    {
        const auto loud = makeNoise (2, (int) rate / 2);

        for (size_t e = 0; e < extremes.size(); ++e)
        {
            const auto output = renderThroughEngine (loud, settingsWith (extremes[e]), 512, rate);
            // Checked apart from the peak, which passes over NaN samples.
            EXPECT_TRUE (allFinite (output)) << rate << " Hz, setting " << e;
            EXPECT_LT (peak (output), 16.0f) << rate << " Hz, setting " << e;
        }
    }
}

TEST (ChorusEngine, NonFiniteInputEntersAsSilence)
{
    auto input = makeNoiseAndTones (2, 9600, fs);
    auto zeros = input;
    const float garbage[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };

    for (int n = 1000; n < 1300; ++n)
    {
        // The two remainders cycle apart, so within six frames each channel gets NaN and both
        // infinities. The other channel's sample in that frame stays finite and must be processed
        // as usual.
        input.channel (n % 2)[n] = garbage[n % 3];
        zeros.channel (n % 2)[n] = 0.0f;
    }

    const auto fromGarbage = renderThroughEngine (input, ChorusSettings {});
    EXPECT_TRUE (identical (fromGarbage, renderThroughEngine (zeros, ChorusSettings {})));
    EXPECT_TRUE (allFinite (fromGarbage));
}

TEST (ChorusEngine, HugeAndDenormalInputStaysFinite)
{
    // 1e30 fits a float, but its square would overflow. The last two values lie below the smallest
    // normal float, about 1.2e-38.
    for (const auto value : { 1.0e30f, -1.0e30f, std::numeric_limits<float>::denorm_min(), 1.0e-40f })
    {
        Signal input (2, 4800);

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 4800; ++n)
                input.channel (c)[n] = (n % 7 == 0) ? value : -value;

        EXPECT_TRUE (allFinite (renderThroughEngine (input, ChorusSettings {}, 480))) << value;
    }
}

TEST (ChorusEngine, SettingsThatAreNotNumbersKeepTheirLastFiniteValue)
{
    const auto input = makeNoiseAndTones (2, 12000, fs);
    const auto start = settingsWith (offDefaultValues);
    const float badValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };

    for (const auto* id : ParameterIDs::all)
    {
        // Off its default until the bad stretch, back at its default after it.
        ChorusSettings defaults;
        const auto later = settingFor (defaults, id);
        // Builds a hook that sets one parameter at frame 3000 and again at 6000. Both are
        // multiples of the 500-frame block, which the equality tests need to fire.
        const auto moveTo = [id] (float whileBad, float afterwards) {
            return [id, whileBad, afterwards] (int blockStart, ChorusSettings& s) {
                if (blockStart == 3000)
                    settingFor (s, id) = whileBad;
                else if (blockStart == 6000)
                    settingFor (s, id) = afterwards;
            };
        };

        // The reference run gets the parameter's own starting value at 3000, so nothing changes
        // there. Both runs then move to the default at 6000, which shows that a finite value is
        // accepted again after a bad one.
        auto unchanged = start;
        const auto keptThrough = renderThroughEngine (input, start, 500, fs, moveTo (settingFor (unchanged, id), later));

        for (const auto bad : badValues)
        {
            const auto output = renderThroughEngine (input, start, 500, fs, moveTo (bad, later));
            EXPECT_TRUE (allFinite (output)) << id << " = " << bad;
            EXPECT_EQ (firstDifference (output, keptThrough), -1) << id << " = " << bad;
        }
    }
}

TEST (ChorusEngine, RunsTheWidestInstructionSetTheProcessorHasUnlessToldOtherwise)
{
    const auto widest = ChorusEngine::widestSupported();
    std::printf ("the engine runs its %s loop on this processor\n", ChorusEngine::nameOf (widest));
    EXPECT_TRUE (ChorusEngine::supports (ChorusEngine::InstructionSet::sse2));

    // Checked before the test sets the variable itself, since a value already present would change
    // which set a new engine picks.
    if (std::getenv ("VESMIRE_INSTRUCTION_SET") == nullptr)
    {
        EXPECT_EQ (ChorusEngine().getInstructionSet(), ChorusEngine::widestSupported());
    }

    // A narrower set asked for by the environment, as a host's user can.
    setEnvironment ("VESMIRE_INSTRUCTION_SET", "sse2");
    // A new engine is constructed after each change of the variable, so its choice reflects the
    // value just set.
    EXPECT_EQ (ChorusEngine().getInstructionSet(), ChorusEngine::InstructionSet::sse2);
    setEnvironment ("VESMIRE_INSTRUCTION_SET", "avx2");
    // A known set the processor lacks falls back to sse2, while an unknown name, as below, is
    // ignored and leaves the widest one.
    EXPECT_EQ (ChorusEngine().getInstructionSet(), ChorusEngine::supports (ChorusEngine::InstructionSet::avx2) ? ChorusEngine::InstructionSet::avx2 : ChorusEngine::InstructionSet::sse2);
    setEnvironment ("VESMIRE_INSTRUCTION_SET", "avx1024");
    EXPECT_EQ (ChorusEngine().getInstructionSet(), ChorusEngine::widestSupported());
    // The environment belongs to the whole process, so a leftover value would steer engines
    // constructed by later tests.
    setEnvironment ("VESMIRE_INSTRUCTION_SET", nullptr);
}

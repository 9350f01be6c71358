#include "dsp/DelayLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using vesmire::DelayLine;

namespace
{
/** Pushes one sample the way the engine does: read first, then write and advance. */
double step (DelayLine& line, double input, double delayMs)
{
    const auto out = line.read (delayMs);
    line.write (input);
    line.advance();
    return out;
}

double msForSamples (double samples, double sampleRate) { return samples * 1000.0 / sampleRate; }
} // namespace

TEST (DelayLine, SizesFromRateAndMaximumDelay)
{
    DelayLine line (50.0);
    EXPECT_FALSE (line.isPrepared());

    for (const auto& [rate, slots] : { std::pair { 44100.0, 2206 }, { 48000.0, 2401 }, { 96000.0, 4801 }, { 8000.0, 401 } })
    {
        line.prepare (rate);
        EXPECT_EQ (line.getLength(), slots) << rate;
        EXPECT_EQ (line.getWriteIndex(), 0);
    }
}

TEST (DelayLine, ReadsSilenceUntilWritten)
{
    DelayLine line (50.0);
    line.prepare (48000.0);

    for (const auto ms : { 0.0, 1.0, 7.0, 49.99, 50.0 })
        EXPECT_EQ (line.read (ms), 0.0);
}

TEST (DelayLine, WholeSampleDelaysReturnThatSampleUnmixed)
{
    DelayLine line (50.0);
    line.prepare (48000.0);

    for (int n = 0; n < 3000; ++n)
        step (line, n + 1.0, 7.0);

    // The next input would be 3001; i samples back is 3001 - i.
    for (const auto i : { 1, 2, 336, 2400 })
        EXPECT_EQ (line.read (msForSamples (i, 48000.0)), 3001.0 - i) << i;
}

TEST (DelayLine, LongestDelayReachesTheOldestSampleAndClampsBeyond)
{
    DelayLine line (50.0);
    line.prepare (48000.0);

    for (int n = 0; n < 2400; ++n)
        step (line, n == 0 ? 1.0 : 0.0, 7.0);

    EXPECT_EQ (line.read (50.0), 1.0);
    EXPECT_EQ (line.read (60.0), line.read (50.0));
}

TEST (DelayLine, FractionalDelayInterpolatesLinearly)
{
    DelayLine line (50.0);
    line.prepare (48000.0);
    step (line, 2.0, 1.0);
    step (line, 4.0, 1.0);

    EXPECT_EQ (line.read (msForSamples (1.5, 48000.0)), 3.0);
    EXPECT_DOUBLE_EQ (line.read (msForSamples (1.25, 48000.0)), 3.5);
}

TEST (DelayLine, WrapsAroundTheBufferEnd)
{
    DelayLine line (1.0);
    line.prepare (8000.0); // 9 slots

    for (int n = 0; n < 9; ++n)
        step (line, n + 1.0, 0.125);

    EXPECT_EQ (line.getWriteIndex(), 0);
    // The newest sample sits in the last slot: reaching back from slot 0 wraps to the end.
    EXPECT_EQ (line.read (msForSamples (1.0, 8000.0)), 9.0);
    EXPECT_EQ (line.read (msForSamples (1.5, 8000.0)), 8.5);

    // Now the newest is in slot 0, whose older neighbour is the last slot.
    step (line, 10.0, 0.125);
    EXPECT_EQ (line.read (msForSamples (1.5, 8000.0)), 9.5);
    EXPECT_EQ (line.read (msForSamples (2.0, 8000.0)), 9.0);
}

TEST (DelayLine, PreparingAgainStartsFromSilenceAtTheNewSize)
{
    DelayLine line (50.0);
    line.prepare (48000.0);

    for (int n = 0; n < 100; ++n)
        step (line, 1.0, 1.0);

    line.prepare (96000.0);
    EXPECT_EQ (line.getLength(), 4801);
    EXPECT_EQ (line.getWriteIndex(), 0);
    EXPECT_EQ (line.read (1.0), 0.0);
}

TEST (DelayLine, NonsenseDelaysStayInsideTheBuffer)
{
    DelayLine line (50.0);
    line.prepare (48000.0);

    for (int n = 0; n < 10; ++n)
        step (line, 1.0, 1.0);

    for (const auto ms : { -1.0, -1.0e300, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        EXPECT_TRUE (std::isfinite (line.read (ms))) << ms;
}

TEST (DelayLine, PairReadGivesEachLinesOwnBits)
{
    DelayLine left (50.0), right (50.0);
    left.prepare (44100.0);
    right.prepare (44100.0);
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);

    for (int n = 0; n < 3000; ++n)
    {
        left.write (noise (rng));
        left.advance();
        right.write (noise (rng));
        right.advance();

        const auto ms = vesmire::StereoSample::of (4.0 + 6.0 * std::abs (noise (rng)), n % 50 == 0 ? 60.0 : 0.01 * n);
        const auto both = DelayLine::readPair (left, right, ms);
        ASSERT_EQ (both.left(), left.read (ms.left())) << n;
        ASSERT_EQ (both.right(), right.read (ms.right())) << n;
    }

    const auto odd = DelayLine::readPair (left, right, vesmire::StereoSample::of (-3.0, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ (odd.left(), left.read (-3.0));
    EXPECT_EQ (odd.right(), right.read (std::numeric_limits<double>::quiet_NaN()));
}

#include "dsp/WavetableLfo.h"

#include <gtest/gtest.h>

#include <limits>

using vesmire::LfoShape;
using vesmire::WavetableLfo;

namespace
{
WavetableLfo preparedLfo (LfoShape shape = LfoShape::sineWave, double frequency = 1.5)
{
    WavetableLfo lfo (frequency);
    lfo.setSampleRate (48000.0);
    lfo.setShape (shape);
    return lfo;
}

/** Advances until the phase has moved by exactly `points` table points. */
void moveBy (WavetableLfo& lfo, double points)
{
    lfo.setFrequency (points * lfo.sampleRate / 1024.0);
    lfo.advance();
}
} // namespace

TEST (WavetableLfo, SineReadsItsQuarterPointsExactly)
{
    const auto lfo = preparedLfo();
    EXPECT_EQ (lfo.getValue (0.0), 0.0);
    EXPECT_EQ (lfo.getValue (90.0), 1.0);
    EXPECT_EQ (lfo.getValue (270.0), -1.0);
    EXPECT_EQ (lfo.getValue (360.0), lfo.getValue (0.0));
    EXPECT_EQ (lfo.getValue (450.0), lfo.getValue (90.0));
}

TEST (WavetableLfo, TriangleStartsRisingAndPeaksAtAQuarter)
{
    const auto lfo = preparedLfo (LfoShape::triangleWave);
    EXPECT_EQ (lfo.getValue (0.0), 0.0);
    EXPECT_EQ (lfo.getValue (90.0), 1.0);
    EXPECT_EQ (lfo.getValue (180.0), 0.0);
    EXPECT_EQ (lfo.getValue (270.0), -1.0);
}

TEST (WavetableLfo, TablesHoldTheirShapes)
{
    const WavetableLfo lfo (1.0);
    const struct
    {
        int point;
        double sine;
        double triangle;
    } rows[] = { { 0, 0.0, 0.0 }, { 128, std::sqrt (0.5), 0.5 }, { 255, std::sin (2.0 * 3.141592653589793 * 255.0 / 1024.0), 255.0 / 256.0 }, { 256, 1.0, 1.0 }, { 511, std::sin (2.0 * 3.141592653589793 * 511.0 / 1024.0), 1.0 / 256.0 }, { 512, 0.0, 0.0 }, { 767, -std::sin (2.0 * 3.141592653589793 * 255.0 / 1024.0), -255.0 / 256.0 }, { 768, -1.0, -1.0 }, { 1023, -std::sin (2.0 * 3.141592653589793 / 1024.0), -1.0 / 256.0 } };

    for (const auto& row : rows)
    {
        EXPECT_NEAR (lfo.sineTable[row.point], row.sine, 1e-15) << row.point;
        EXPECT_EQ (lfo.triangleTable[row.point], row.triangle) << row.point;
    }
}

TEST (WavetableLfo, InterpolatesAcrossTheEndOfTheTable)
{
    auto lfo = preparedLfo();
    moveBy (lfo, 1023.5);
    EXPECT_EQ (lfo.getPhase(), 1023.5);
    EXPECT_EQ (lfo.getValue (0.0), lfo.sineTable[1023] + (lfo.sineTable[0] - lfo.sineTable[1023]) * 0.5);
}

TEST (WavetableLfo, PhaseWrapsOnceItReachesTheTableEnd)
{
    auto lfo = preparedLfo();
    moveBy (lfo, 1000.0);
    moveBy (lfo, 30.0);
    EXPECT_EQ (lfo.getPhase(), 6.0);
}

TEST (WavetableLfo, ZeroFrequencyStandsStill)
{
    auto lfo = preparedLfo();
    moveBy (lfo, 100.25);
    lfo.setFrequency (0.0);
    const auto held = lfo.getValue (0.0);

    for (int n = 0; n < 1000; ++n)
    {
        lfo.advance();
        ASSERT_EQ (lfo.getValue (0.0), held);
    }
}

TEST (WavetableLfo, FrequencyChangeContinuesFromTheCurrentPhase)
{
    auto lfo = preparedLfo (LfoShape::sineWave, 1.5);

    for (int n = 0; n < 100; ++n)
        lfo.advance();

    const auto phase = lfo.getPhase();
    lfo.setFrequency (3.0);
    lfo.advance();
    EXPECT_EQ (lfo.getPhase(), phase + 3.0 * 1024.0 / 48000.0);
}

TEST (WavetableLfo, OneCycleTakesOnePeriod)
{
    // 1.5 Hz at 48 kHz: back at the start after 32000 samples, half way after 16000.
    auto lfo = preparedLfo (LfoShape::triangleWave, 1.5);

    for (int n = 0; n < 16000; ++n)
        lfo.advance();

    EXPECT_NEAR (lfo.getPhase(), 512.0, 1e-9);

    for (int n = 0; n < 16000; ++n)
        lfo.advance();

    EXPECT_NEAR (std::fmod (lfo.getPhase() + 1.0, 1024.0), 1.0, 1e-9);
}

TEST (WavetableLfo, AbsurdRatesKeepTheReadInsideTheTable)
{
    for (const auto frequency : { 1.0e12, -5000.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
    {
        auto lfo = preparedLfo (LfoShape::sineWave, frequency);

        for (int n = 0; n < 10; ++n)
        {
            lfo.advance();
            ASSERT_GE (lfo.getPhase(), 0.0) << frequency;
            ASSERT_LT (lfo.getPhase(), 1024.0) << frequency;
            ASSERT_TRUE (std::isfinite (lfo.getValue (180.0))) << frequency;
        }
    }

    const auto lfo = preparedLfo();
    EXPECT_EQ (lfo.getValue (-90.0), lfo.getValue (270.0));
}

TEST (WavetableLfo, HalfCycleApartPairEqualsTwoReads)
{
    for (const auto shape : { LfoShape::sineWave, LfoShape::triangleWave })
    {
        auto lfo = preparedLfo (shape, 3.7);

        for (int n = 0; n < 20000; ++n)
        {
            lfo.advance();
            const auto both = lfo.getValuesHalfCycleApart();
            ASSERT_EQ (both.left(), lfo.getValue (0.0)) << n;
            ASSERT_EQ (both.right(), lfo.getValue (180.0)) << n;
        }
    }
}

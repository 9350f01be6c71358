#include "dsp/Biquad.h"
#include "support/FrequencyResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using vesmire::Biquad;
using vesmire::test::measureResponse;

namespace
{
constexpr double fs = 48000.0;

Biquad prepared (Biquad section, double sampleRate = fs)
{
    section.setSampleRate (sampleRate);
    return section;
}

/** Gain in dB for a constant (DC) or an alternating (Nyquist) input, after settling. */
double settledGainDb (Biquad section, bool alternating)
{
    double y = 0.0;

    for (int n = 0; n < 200000; ++n)
        y = section.processSample (alternating && (n % 2 != 0) ? -1.0 : 1.0);

    return 20.0 * std::log10 (std::abs (y));
}

double gainDbAt (Biquad section, double frequency, double sampleRate = fs)
{
    return measureResponse ([&] (double x) { return section.processSample (x); }, frequency, sampleRate).gainDb;
}
} // namespace

struct ResponsePoint
{
    const char* name;
    Biquad section;
    double frequency;
    double expectedDb;
    double toleranceDb;
};

void PrintTo (const ResponsePoint& point, std::ostream* out) { *out << point.name; }

class BiquadResponse : public ::testing::TestWithParam<ResponsePoint>
{
};

TEST_P (BiquadResponse, MatchesDesignedGain)
{
    const auto& point = GetParam();
    EXPECT_NEAR (gainDbAt (prepared (point.section), point.frequency), point.expectedDb, point.toleranceDb)
        << point.name << " at " << point.frequency << " Hz, fs " << fs;
}

INSTANTIATE_TEST_SUITE_P (
    Sections,
    BiquadResponse,
    ::testing::Values (
        ResponsePoint { "shelf +15 dB at its corner", Biquad::highShelf (1400.0, 0.5, 15.0), 1400.0, 7.5, 0.02 },
        ResponsePoint { "shelf -15 dB at its corner", Biquad::highShelf (1400.0, 0.5, -15.0), 1400.0, -7.5, 0.02 },
        ResponsePoint { "shelf +15 dB far below", Biquad::highShelf (1400.0, 0.5, 15.0), 20.0, 0.0, 0.05 },
        ResponsePoint { "lowPass2 q 0.85 at its corner", Biquad::lowPass2 (16000.0, 0.85), 16000.0, 20.0 * std::log10 (0.85), 0.02 },
        ResponsePoint { "lowPass2 q 0.85 at 1 kHz", Biquad::lowPass2 (16000.0, 0.85), 1000.0, 0.0, 0.02 },
        ResponsePoint { "lowPass1 at its corner", Biquad::lowPass1 (110.0), 110.0, -3.0103, 0.02 },
        ResponsePoint { "highPass1 at its corner", Biquad::highPass1 (195.0), 195.0, -3.0103, 0.02 },
        ResponsePoint { "highPass1 a decade up", Biquad::highPass1 (195.0), 1950.0, -0.0432, 0.02 }),
    [] (const auto& point) { return "Point" + std::to_string (point.index); });

TEST (Biquad, ShelfIsFlatAtDcAndFullAtNyquist)
{
    for (const auto gain : { 15.0, -15.0 })
    {
        EXPECT_NEAR (settledGainDb (prepared (Biquad::highShelf (1400.0, 0.5, gain)), false), 0.0, 1e-9) << gain;
        EXPECT_NEAR (settledGainDb (prepared (Biquad::highShelf (1400.0, 0.5, gain)), true), gain, 1e-9) << gain;
    }
}

TEST (Biquad, LowPass2HasNoGainAtNyquist)
{
    const auto section = prepared (Biquad::lowPass2 (16000.0, 0.85));
    EXPECT_NEAR (section.b0 - section.b1 + section.b2, 0.0, 1e-15);
}

TEST (Biquad, FirstOrderSectionsHaveExactDcIdentitiesAndQuarterTurnPhase)
{
    const auto lowPass = prepared (Biquad::lowPass1 (110.0));
    EXPECT_EQ (lowPass.b0 + lowPass.b1, 1.0 + lowPass.a1);

    const auto highPass = prepared (Biquad::highPass1 (195.0));
    EXPECT_EQ (highPass.b0 + highPass.b1, 0.0);

    auto lp = lowPass;
    auto hp = highPass;
    EXPECT_NEAR (measureResponse ([&] (double x) { return lp.processSample (x); }, 110.0, fs).phaseDegrees, -45.0, 0.1);
    EXPECT_NEAR (measureResponse ([&] (double x) { return hp.processSample (x); }, 195.0, fs).phaseDegrees, 45.0, 0.1);
}

TEST (Biquad, ShelfWithNoGainPassesTheSignal)
{
    auto section = prepared (Biquad::highShelf (1400.0, 0.5, 0.0));
    EXPECT_EQ (section.b0, 1.0);
    EXPECT_EQ (section.b1, section.a1);
    EXPECT_EQ (section.b2, section.a2);

    std::mt19937 rng (7);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);

    for (int n = 0; n < 1000; ++n)
    {
        const auto x = noise (rng);
        EXPECT_NEAR (section.processSample (x), x, 1e-12);
    }
}

TEST (Biquad, SilenceInGivesSilenceOutAfterPreparation)
{
    auto section = prepared (Biquad::lowPass2 (16000.0, 0.85));

    for (int n = 0; n < 100; ++n)
        section.processSample (1.0);

    section.setSampleRate (fs);

    for (int n = 0; n < 100; ++n)
        ASSERT_EQ (section.processSample (0.0), 0.0);
}

TEST (Biquad, RetuningKeepsTheHistory)
{
    // A reset section and a retuned running one answer the same input differently only
    // if the running one kept what it had heard.
    auto running = prepared (Biquad::lowPass2 (16000.0, 0.85));
    auto untouched = running;

    for (int n = 0; n < 10; ++n)
    {
        running.processSample (n % 3 == 0 ? 1.0 : -0.5);
        untouched.processSample (n % 3 == 0 ? 1.0 : -0.5);
    }

    // Retuned to its own corner, it carries on exactly as if nothing happened.
    untouched.setFrequency (16000.0);
    EXPECT_EQ (untouched.processSample (0.25), running.processSample (0.25));

    running.setFrequency (2000.0);
    auto fresh = prepared (Biquad::lowPass2 (2000.0, 0.85));
    EXPECT_NE (running.processSample (0.0), fresh.processSample (0.0));
}

TEST (Biquad, CopiedTuningEqualsOwnDesign)
{
    auto designed = prepared (Biquad::lowPass2 (16000.0, 0.85));
    auto copied = designed;
    designed.setFrequency (12345.0);

    auto own = copied;
    own.setFrequency (12345.0);
    copied.copyTuningFrom (designed);

    for (auto member : { &Biquad::b0, &Biquad::b1, &Biquad::b2, &Biquad::a1, &Biquad::a2, &Biquad::frequency })
        EXPECT_EQ (copied.*member, own.*member);
}

TEST (Biquad, CornersAtOrAboveNyquistStayStable)
{
    for (const auto sampleRate : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0 })
    {
        for (const auto corner : { 16000.0, 20000.0, sampleRate / 2.0 })
        {
            auto section = prepared (Biquad::lowPass2 (corner, 0.85), sampleRate);
            std::mt19937 rng (1);
            std::uniform_real_distribution<double> noise (-1.0, 1.0);
            double peak = 0.0;

            for (int n = 0; n < 100000; ++n)
                peak = std::max (peak, std::abs (section.processSample (noise (rng))));

            EXPECT_LT (peak, 10.0) << corner << " Hz at " << sampleRate;
        }
    }
}

TEST (Biquad, CornerLimitLeavesTwentyKilohertzAloneFrom44100Up)
{
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto section = prepared (Biquad::lowPass2 (20000.0, 0.85), sampleRate);
        EXPECT_NEAR (gainDbAt (section, 20000.0, sampleRate), 20.0 * std::log10 (0.85), 0.05) << sampleRate;
    }
}

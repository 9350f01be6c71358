#pragma once

// The chorus's sample loop, written once for every instruction set: the lanes are the
// compiler's own vector types, which it maps onto whatever registers the function it
// is compiled into may use (two SSE2 halves, or one AVX register). Every lane performs
// the scalar operations in the scalar order, and nothing here contracts a multiply and
// an add, so each path gives the plain per-sample path's bits.
// Only ChorusEngine.cpp includes it: its helpers pass wide vectors by value, which is
// fine only because each is folded into the one loop per instruction set.

#include "SectionBank.h"
#include "dsp/Biquad.h"
#include "dsp/DelayLine.h"
#include "dsp/StereoSample.h"
#include "dsp/WavetableLfo.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vesmire::kernel
{

using Two = double __attribute__ ((vector_size (16)));
using Four = double __attribute__ ((vector_size (32)));

inline Four join (Two low, Two high) noexcept { return Four { low[0], low[1], high[0], high[1] }; }
inline Two lowHalf (Four v) noexcept { return Two { v[0], v[1] }; }
inline Two highHalf (Four v) noexcept { return Two { v[2], v[3] }; }
inline Two swapped (Two v) noexcept { return Two { v[1], v[0] }; }

inline Two lanesOf (StereoSample s) noexcept
{
    return Two { s.left(), s.right() };
}

/** One Direct Form I section per lane, in registers. */
template <typename Lanes>
struct Section
{
    Lanes b0, b1, b2, a1, a2, x1, x2, y1, y2;

    Lanes processSample (Lanes x) noexcept { return directFormIStep (*this, x); }
};

template <typename Lanes, std::size_t lanes>
Section<Lanes> fromStore (const StoredSection<lanes>& s) noexcept
{
    const auto get = [] (const double (&values)[lanes]) {
        Lanes v;
        std::memcpy (&v, values, sizeof (v));
        return v;
    };

    return { get (s.b0), get (s.b1), get (s.b2), get (s.a1), get (s.a2), get (s.x1), get (s.x2), get (s.y1), get (s.y2) };
}

/** Puts back the history; the coefficients do not change while samples run. */
template <typename Lanes, std::size_t lanes>
void toStore (StoredSection<lanes>& s, const Section<Lanes>& section) noexcept
{
    std::memcpy (s.x1, &section.x1, sizeof (s.x1));
    std::memcpy (s.x2, &section.x2, sizeof (s.x2));
    std::memcpy (s.y1, &section.y1, sizeof (s.y1));
    std::memcpy (s.y2, &section.y2, sizeof (s.y2));
}

/** The settings the loop mixes with, constant over a call. */
struct Mix
{
    double crossover, dry, wet, output;
};

// The wet copy is carried at 33/47 of the emphasised level, inverted: the input gain.
// The mix takes the dry path back to the emphasised level with 47/33, and adds its
// low-passed copy at 33/220 = 0.15 of that level with 47/220 = (47/33) · (33/220).
// Each is multiplied by 47 first and divided after: the rounding the sound is defined by.
constexpr double inputGain = -33.0 / 47.0;
constexpr double mixNumerator = 47.0;
constexpr double dryDenominator = 33.0;
constexpr double lowPassedDenominator = 220.0;

/** Steps the oscillator through a run and finds where each sample reads the delay lines:
    depth · oscillator / 1000 + centre milliseconds, limited and turned into samples as
    the lines themselves would. */
inline void sweepTaps (StereoIndex* taps, WavetableLfo& lfo, const DelayLine& left, const DelayLine& right,
                       double depthUsec, double centreDelayMs, int count) noexcept
{
    const auto depth = StereoSample::splat (depthUsec);
    const auto thousand = StereoSample::splat (1000.0);
    const auto centre = StereoSample::splat (centreDelayMs);

    for (int n = 0; n < count; ++n)
    {
        lfo.advance();
        taps[n] = DelayLine::positionsFor (left, right, depth * lfo.getValuesHalfCycleApart() / thousand + centre);
    }
}

/** The whole signal path for a run of samples, one sample at a time but with every
    section of it in flight at once; see ChorusEngine::process for the path in words. */
inline void runSamples (SectionBank& bank, DelayLine& left, DelayLine& right, const StereoIndex* taps, const Mix& mix,
                        const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count) noexcept
{
    // Local copies keep every section's state in registers for the whole loop.
    auto first = fromStore<Four> (bank.emphasisAndAntialiasOut);
    auto second = fromStore<Four> (bank.antialiasInAndCrossHighPass);
    auto third = fromStore<Four> (bank.dryLowPassAndWetHighPass);
    auto lowCut = fromStore<Two> (bank.lowCut);
    auto deemphasis = fromStore<Two> (bank.deemphasis);

    // The input gain for the emphasised input; the delayed copy passes as it is (x 1 is exact).
    const Four gains { inputGain, inputGain, 1.0, 1.0 };
    const Four numerator { mixNumerator, mixNumerator, mixNumerator, mixNumerator };
    const Four denominators { lowPassedDenominator, lowPassedDenominator, dryDenominator, dryDenominator };
    const Two crossover { mix.crossover, mix.crossover };
    const Two dry { mix.dry, mix.dry };
    const Two wet { mix.wet, mix.wet };
    const Two output { mix.output, mix.output };

    for (int n = 0; n < count; ++n)
    {
        const auto x = lanesOf (StereoSample::finiteOrZero (inLeft[n], inRight[n]));

        // Both lines are read before either is written.
        const auto d = lanesOf (DelayLine::readPairAt (left, right, taps[n]));

        const auto ae = first.processSample (join (x, d)) * gains; // a | e
        const auto sk = second.processSample (ae);                 // into the lines | cross-feed
        const auto bw = third.processSample (ae);                  // dry low-pass | wet path

        left.write (sk[0]);
        left.advance();
        right.write (sk[1]);
        right.advance();

        const auto k = highHalf (sk) * crossover;
        const auto w = lowCut.processSample (highHalf (bw));
        const auto scaled = join (lowHalf (bw), lowHalf (ae)) * numerator / denominators; // b·47/220 | a·47/33
        const auto m = -((lowHalf (scaled) + highHalf (scaled)) * dry + (w + swapped (k)) * wet);
        const auto y = output * deemphasis.processSample (m);

        outLeft[n] = static_cast<float> (y[0]);

        if (outRight != nullptr)
            outRight[n] = static_cast<float> (y[1]);
    }

    toStore (bank.emphasisAndAntialiasOut, first);
    toStore (bank.antialiasInAndCrossHighPass, second);
    toStore (bank.dryLowPassAndWetHighPass, third);
    toStore (bank.lowCut, lowCut);
    toStore (bank.deemphasis, deemphasis);
}

} // namespace vesmire::kernel

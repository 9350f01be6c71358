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

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vesmire::kernel
{

/** Two lanes: one SSE2 register. */
using Two = double __attribute__ ((vector_size (16)));

/** Four lanes in one AVX register. */
using Four = double __attribute__ ((vector_size (32)));

/** Four lanes as two SSE2 registers, for processors without AVX: every operation is the
    same per lane, so both give the same bits. */
struct TwoPairs
{
    Two low, high;

    double operator[] (int lane) const noexcept { return lane < 2 ? low[lane] : high[lane - 2]; }

    friend TwoPairs operator+ (TwoPairs a, TwoPairs b) noexcept { return { a.low + b.low, a.high + b.high }; }
    friend TwoPairs operator- (TwoPairs a, TwoPairs b) noexcept { return { a.low - b.low, a.high - b.high }; }
    friend TwoPairs operator* (TwoPairs a, TwoPairs b) noexcept { return { a.low * b.low, a.high * b.high }; }
    friend TwoPairs operator/ (TwoPairs a, TwoPairs b) noexcept { return { a.low / b.low, a.high / b.high }; }
};

inline Four join (Two low, Two high, Four) noexcept { return Four { low[0], low[1], high[0], high[1] }; }
inline TwoPairs join (Two low, Two high, TwoPairs) noexcept { return { low, high }; }
inline Two lowHalf (Four v) noexcept { return Two { v[0], v[1] }; }
inline Two highHalf (Four v) noexcept { return Two { v[2], v[3] }; }
inline Two lowHalf (TwoPairs v) noexcept { return v.low; }
inline Two highHalf (TwoPairs v) noexcept { return v.high; }
inline Two swapped (Two v) noexcept { return Two { v[1], v[0] }; }

template <typename Quad>
Quad quadOf (double a, double b, double c, double d) noexcept
{
    return join (Two { a, b }, Two { c, d }, Quad {});
}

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

    lfo.sweepHalfCycleApart (count, [&] (int n, StereoSample reads) {
        taps[n] = DelayLine::positionsFor (left, right, depth * reads / thousand + centre);
    });
}

/** Steps only one half of a group: the other half hears nothing and keeps its history. */
template <typename Quad>
Two stepHalf (Section<Quad>& group, Two x, bool lowHalfOnly) noexcept
{
    const auto kept = group;
    const Two silence {};
    const auto y = group.processSample (lowHalfOnly ? join (x, silence, Quad {}) : join (silence, x, Quad {}));
    const auto keepHalf = [lowHalfOnly] (Quad stepped, Quad before) {
        return lowHalfOnly ? join (lowHalf (stepped), highHalf (before), Quad {}) : join (lowHalf (before), highHalf (stepped), Quad {});
    };

    group.x1 = keepHalf (group.x1, kept.x1);
    group.x2 = keepHalf (group.x2, kept.x2);
    group.y1 = keepHalf (group.y1, kept.y1);
    group.y2 = keepHalf (group.y2, kept.y2);
    return lowHalfOnly ? lowHalf (y) : highHalf (y);
}

/** The whole signal path for a run of samples; see ChorusEngine::process for it in words.

    Taken one sample at a time, each sample would wait on a chain of six sections and the
    mix, each section waiting on its own previous output. The loop is software-pipelined
    instead: the path is cut into five stages, and each turn of the loop takes five
    consecutive samples one stage further each (the newest into stage 1, the oldest out of
    stage 5), so the stages' work is independent within a turn and the processor overlaps
    all of it. Each sample still meets every operation in the plain path's order, and the
    delay lines are still written with one sample before they are read for the next.

      stage 1  the input and the delayed copy through the emphasis shelf and the lines'
               low-pass; the input gain                                  → a | e
      stage 2  into the delay lines; the cross, dry and wet sections      → s | k', b | w'
      stage 3  the low cut; the cross-feed's gain; the dry terms' scaling → w, k, b·47/220 | a·47/33
      stage 4  the mix                                                    → m
      stage 5  the de-emphasis shelf and the output gain                  → y

    The low cut (stage 3) and the de-emphasis (stage 5) share one group of lanes, each
    on its own sample. */
template <typename Quad>
void runSamples (SectionBank& bank, DelayLine& left, DelayLine& right, const StereoIndex* taps, const Mix& mix,
                 const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count) noexcept
{
    // Local copies keep the sections' state in registers (or close by) for the whole loop.
    auto first = fromStore<Quad> (bank.emphasisAndAntialiasOut);
    auto second = fromStore<Quad> (bank.antialiasInAndCrossHighPass);
    auto third = fromStore<Quad> (bank.dryLowPassAndWetHighPass);
    auto fourth = fromStore<Quad> (bank.lowCutAndDeemphasis);

    // The input gain for the emphasised input; the delayed copy passes as it is (x 1 is exact).
    const auto gains = quadOf<Quad> (inputGain, inputGain, 1.0, 1.0);
    const auto numerator = quadOf<Quad> (mixNumerator, mixNumerator, mixNumerator, mixNumerator);
    const auto denominators = quadOf<Quad> (lowPassedDenominator, lowPassedDenominator, dryDenominator, dryDenominator);
    const Two crossover { mix.crossover, mix.crossover };
    const Two dry { mix.dry, mix.dry };
    const Two wet { mix.wet, mix.wet };
    const Two output { mix.output, mix.output };

    // What each stage hands the next, one sample apart.
    Quad ae {};            // stage 1: a | e, the emphasised input, the delayed copy low-passed
    Two a {}, crossRaw {}; // stage 2: a again, the cross-feed before its gain
    Quad bw {};            //          b | w', the dry low-pass, the wet path before the low cut
    Two w {}, k {};        // stage 3: the wet path, the cross-feed
    Quad scaled {};        //          b·47/220 | a·47/33
    Two m {};              // stage 4: the mix

    const auto stage1 = [&] (int n) {
        // Both lines are read before either is written.
        const auto x = lanesOf (StereoSample::finiteOrZero (inLeft[n], inRight[n]));
        const auto d = lanesOf (DelayLine::readPairAt (left, right, taps[n]));
        ae = first.processSample (join (x, d, Quad {})) * gains;
    };

    const auto stage2 = [&] {
        const auto sk = second.processSample (ae);
        bw = third.processSample (ae);
        a = lowHalf (ae);
        crossRaw = highHalf (sk);
        left.write (sk[0]);
        left.advance();
        right.write (sk[1]);
        right.advance();
    };

    // The rest of stage 3, once the low cut has run.
    const auto stage3 = [&] (Two wetPath) {
        w = wetPath;
        k = crossRaw * crossover;
        scaled = join (lowHalf (bw), a, Quad {}) * numerator / denominators;
    };

    // The cross-feed comes from the other channel.
    const auto stage4 = [&] { return -((lowHalf (scaled) + highHalf (scaled)) * dry + (w + swapped (k)) * wet); };

    // The rest of stage 5, once the de-emphasis has run.
    const auto stage5 = [&] (int n, Two deemphasised) {
        const auto y = output * deemphasised;
        outLeft[n] = static_cast<float> (y[0]);

        if (outRight != nullptr)
            outRight[n] = static_cast<float> (y[1]);
    };

    // A turn at the edges of the run, where some stages have no sample yet or any more.
    const auto edgeTurn = [&] (int t) {
        const auto has = [t, count] (int stage) { return t - (stage - 1) >= 0 && t - (stage - 1) < count; };
        const auto nextM = has (4) ? stage4() : m;

        if (has (3) && has (5))
        {
            const auto wy = fourth.processSample (join (highHalf (bw), m, Quad {}));
            stage5 (t - 4, highHalf (wy));
            stage3 (lowHalf (wy));
        }
        else if (has (3))
        {
            stage3 (stepHalf (fourth, highHalf (bw), true));
        }
        else if (has (5))
        {
            stage5 (t - 4, stepHalf (fourth, m, false));
        }

        m = nextM;

        if (has (2))
            stage2();

        if (has (1))
            stage1 (t);
    };

    int t = 0;

    for (; t < std::min (4, count); ++t)
        edgeTurn (t);

    for (; t < count; ++t)
    {
        const auto nextM = stage4();
        const auto wy = fourth.processSample (join (highHalf (bw), m, Quad {})); // low cut | de-emphasis
        stage5 (t - 4, highHalf (wy));
        stage3 (lowHalf (wy));
        m = nextM;
        stage2();
        stage1 (t);
    }

    for (; t < count + 4; ++t)
        edgeTurn (t);

    toStore (bank.emphasisAndAntialiasOut, first);
    toStore (bank.antialiasInAndCrossHighPass, second);
    toStore (bank.dryLowPassAndWetHighPass, third);
    toStore (bank.lowCutAndDeemphasis, fourth);
}

} // namespace vesmire::kernel

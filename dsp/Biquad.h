#pragma once

#include <cmath>

namespace vesmire
{

/** Filter designs a Biquad section can take. */
enum class BiquadType
{
    highShelf,
    highPass1,
    lowPass1,
    lowPass2
};

/** One step of the Direct Form I difference equation on any section that holds
    b0..a2 and x1..y2, in the one order of operations the sound is defined by.
    Shared by the scalar section and the multi-lane working copies, so every lane
    rounds exactly as the scalar section does. */
template <typename Section, typename Sample>
Sample directFormIStep (Section& s, Sample x) noexcept
{
    const Sample y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

/** One recursive filter section in double precision, Direct Form I.

    Coefficients are stored already divided by the leading denominator term.
    Every expression below keeps the order of operations of the reference design,
    so two builds with the same maths library produce the same bits.
*/
struct Biquad
{
    /** The highest corner any design uses, as a fraction of the sample rate.
        A corner at or above Nyquist makes the second-order sections unstable; this
        limit keeps them strictly below it yet never touches a 20 kHz corner at
        44.1 kHz or more. */
    static constexpr double maxCornerRatio = 0.49;

    /** A second-order high shelf; the slope S is 1 at its steepest without overshoot. */
    static Biquad highShelf (double cornerHz, double slope, double gainDb) noexcept
    {
        return { BiquadType::highShelf, cornerHz, slope, gainDb };
    }

    /** A first-order high-pass, pre-warped at its corner. */
    static Biquad highPass1 (double cornerHz) noexcept { return { BiquadType::highPass1, cornerHz, firstOrderQ, 0.0 }; }

    /** A first-order low-pass, pre-warped at its corner. */
    static Biquad lowPass1 (double cornerHz) noexcept { return { BiquadType::lowPass1, cornerHz, firstOrderQ, 0.0 }; }

    /** A second-order low-pass with resonance q. */
    static Biquad lowPass2 (double cornerHz, double q) noexcept { return { BiquadType::lowPass2, cornerHz, q, 0.0 }; }

    void setSampleRate (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        designCoefficients();
        x1 = x2 = y1 = y2 = 0.0;
    }

    /** Retunes without touching the history, so a running filter does not click. */
    void setFrequency (double newFrequency) noexcept
    {
        frequency = newFrequency;
        designCoefficients();
    }

    /** Takes over another section's tuning and coefficients, keeping this section's
        history. Equivalent to setFrequency (other.frequency) when both sections share
        type, sample rate, q and gain, without designing twice. */
    void copyTuningFrom (const Biquad& other) noexcept
    {
        frequency = other.frequency;
        b0 = other.b0;
        b1 = other.b1;
        b2 = other.b2;
        a1 = other.a1;
        a2 = other.a2;
    }

    void designCoefficients() noexcept
    {
        constexpr double pi = 3.141592653589793;

        // The limit also catches a non-finite corner, which would poison the state.
        const auto limit = sampleRate * maxCornerRatio;
        const auto corner = frequency <= limit ? frequency : limit;

        const auto w0 = 2.0 * pi * corner / sampleRate;
        const auto cs = std::cos (w0);
        const auto sn = std::sin (w0);

        switch (type)
        {
            case BiquadType::highShelf:
            {
                const auto A = std::pow (10.0, gainDb / 40.0);
                const auto alphaS = (sn / 2.0) * std::sqrt ((A + 1.0 / A) * (1.0 / q - 1.0) + 2.0);
                const auto beta = 2.0 * std::sqrt (A) * alphaS;
                const auto n = (A + 1.0) - (A - 1.0) * cs + beta;
                b0 = A * ((A + 1.0) + (A - 1.0) * cs + beta) / n;
                b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs) / n;
                b2 = A * ((A + 1.0) + (A - 1.0) * cs - beta) / n;
                a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs) / n;
                a2 = ((A + 1.0) - (A - 1.0) * cs - beta) / n;
                break;
            }

            case BiquadType::highPass1:
            {
                // The bilinear pole, (1 - tan (w0 / 2)) / (1 + tan (w0 / 2)), written as the design writes it.
                const auto k = cs / (1.0 + sn);
                b0 = (1.0 + k) / 2.0;
                b1 = -(1.0 + k) / 2.0;
                b2 = 0.0;
                a1 = -k;
                a2 = 0.0;
                break;
            }

            case BiquadType::lowPass1:
            {
                const auto k = cs / (1.0 + sn);
                b0 = (1.0 - k) / 2.0;
                b1 = (1.0 - k) / 2.0;
                b2 = 0.0;
                a1 = -k;
                a2 = 0.0;
                break;
            }

            case BiquadType::lowPass2:
            {
                const auto alpha = sn / (2.0 * q);
                const auto n = 1.0 + alpha;
                b0 = (1.0 - cs) / 2.0 / n;
                b1 = (1.0 - cs) / n;
                b2 = (1.0 - cs) / 2.0 / n;
                a1 = -2.0 * cs / n;
                a2 = (1.0 - alpha) / n;
                break;
            }
        }
    }

    double processSample (double x) noexcept { return directFormIStep (*this, x); }

    BiquadType type;
    double sampleRate = 0.0;
    double frequency;
    double q;
    double gainDb;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

private:
    // First-order designs do not read q; the sections still carry the 0.707 they are built with.
    static constexpr double firstOrderQ = 0.707;

    Biquad (BiquadType filterType, double cornerHz, double qualityFactor, double shelfGainDb) noexcept
        : type (filterType)
        , frequency (cornerHz)
        , q (qualityFactor)
        , gainDb (shelfGainDb)
    {
    }
};

} // namespace vesmire

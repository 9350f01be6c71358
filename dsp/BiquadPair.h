#pragma once

#include "Biquad.h"

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define VESMIRE_PAIR_SSE2 1
#else
    #define VESMIRE_PAIR_SSE2 0
#endif

namespace vesmire
{

/** Two samples travelling side by side: lane 0 is the left channel, lane 1 the right. */
struct StereoSample
{
#if VESMIRE_PAIR_SSE2
    __m128d v;

    static StereoSample of (double left, double right) noexcept { return { _mm_set_pd (right, left) }; }
    static StereoSample splat (double x) noexcept { return { _mm_set1_pd (x) }; }
    double left() const noexcept { return _mm_cvtsd_f64 (v); }
    double right() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }
    StereoSample swapped() const noexcept { return { _mm_shuffle_pd (v, v, 1) }; }

    friend StereoSample operator+ (StereoSample a, StereoSample b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend StereoSample operator- (StereoSample a, StereoSample b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend StereoSample operator* (StereoSample a, StereoSample b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
    friend StereoSample operator/ (StereoSample a, StereoSample b) noexcept { return { _mm_div_pd (a.v, b.v) }; }
    friend StereoSample operator- (StereoSample a) noexcept { return { _mm_xor_pd (a.v, _mm_set1_pd (-0.0)) }; }
#else
    double l, r;

    static StereoSample of (double left, double right) noexcept { return { left, right }; }
    static StereoSample splat (double x) noexcept { return { x, x }; }
    double left() const noexcept { return l; }
    double right() const noexcept { return r; }
    StereoSample swapped() const noexcept { return { r, l }; }

    friend StereoSample operator+ (StereoSample a, StereoSample b) noexcept { return { a.l + b.l, a.r + b.r }; }
    friend StereoSample operator- (StereoSample a, StereoSample b) noexcept { return { a.l - b.l, a.r - b.r }; }
    friend StereoSample operator* (StereoSample a, StereoSample b) noexcept { return { a.l * b.l, a.r * b.r }; }
    friend StereoSample operator/ (StereoSample a, StereoSample b) noexcept { return { a.l / b.l, a.r / b.r }; }
    friend StereoSample operator- (StereoSample a) noexcept { return { -a.l, -a.r }; }
#endif
};

/** A working copy of a left and a right Biquad that filters both channels in one
    register. Each lane performs exactly the scalar section's operations in the
    scalar order (IEEE lane arithmetic, no fused multiply-add), so the results
    are the scalar section's bits.

    Load it from the two sections before a run of samples and store it back after;
    reload the coefficients whenever either section has been retuned.
*/
struct BiquadPair
{
    void loadCoefficients (const Biquad& left, const Biquad& right) noexcept
    {
        b0 = StereoSample::of (left.b0, right.b0);
        b1 = StereoSample::of (left.b1, right.b1);
        b2 = StereoSample::of (left.b2, right.b2);
        a1 = StereoSample::of (left.a1, right.a1);
        a2 = StereoSample::of (left.a2, right.a2);
    }

    void load (const Biquad& left, const Biquad& right) noexcept
    {
        loadCoefficients (left, right);
        x1 = StereoSample::of (left.x1, right.x1);
        x2 = StereoSample::of (left.x2, right.x2);
        y1 = StereoSample::of (left.y1, right.y1);
        y2 = StereoSample::of (left.y2, right.y2);
    }

    void store (Biquad& left, Biquad& right) const noexcept
    {
        left.x1 = x1.left();
        left.x2 = x2.left();
        left.y1 = y1.left();
        left.y2 = y2.left();
        right.x1 = x1.right();
        right.x2 = x2.right();
        right.y1 = y1.right();
        right.y2 = y2.right();
    }

    StereoSample processSample (StereoSample x) noexcept
    {
        const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    StereoSample b0, b1, b2, a1, a2;
    StereoSample x1, x2, y1, y2;
};

} // namespace vesmire

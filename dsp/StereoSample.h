#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define VESMIRE_STEREO_SSE2 1
#else
    #define VESMIRE_STEREO_SSE2 0
#endif

namespace vesmire
{

/** Two doubles travelling side by side: lane 0 is the left channel, lane 1 the right.

    Every operation acts on each lane exactly as the scalar operation would (IEEE
    lane arithmetic, no fused multiply-add), so code written with it produces the
    scalar code's bits for both channels at once.
*/
struct StereoSample
{
#if VESMIRE_STEREO_SSE2
    __m128d v;

    static StereoSample of (double left, double right) noexcept { return { _mm_set_pd (right, left) }; }
    static StereoSample splat (double x) noexcept { return { _mm_set1_pd (x) }; }
    static StereoSample load (const double* leftThenRight) noexcept { return { _mm_loadu_pd (leftThenRight) }; }

    /** Two floats widened, with anything that is not a finite number replaced by +0. */
    static StereoSample finiteOrZero (float left, float right) noexcept
    {
        const auto widened = _mm_cvtps_pd (_mm_setr_ps (left, right, 0.0f, 0.0f));
        // x - x is 0 for every finite x, NaN for infinities and NaNs.
        const auto finite = _mm_cmpeq_pd (_mm_sub_pd (widened, widened), _mm_setzero_pd());
        return { _mm_and_pd (finite, widened) };
    }

    double left() const noexcept { return _mm_cvtsd_f64 (v); }
    double right() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }
    StereoSample swapped() const noexcept { return { _mm_shuffle_pd (v, v, 1) }; }

    friend StereoSample operator+ (StereoSample a, StereoSample b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend StereoSample operator- (StereoSample a, StereoSample b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend StereoSample operator* (StereoSample a, StereoSample b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
    friend StereoSample operator/ (StereoSample a, StereoSample b) noexcept { return { _mm_div_pd (a.v, b.v) }; }
    friend StereoSample operator- (StereoSample a) noexcept { return { _mm_xor_pd (a.v, _mm_set1_pd (-0.0)) }; }

    /** Per lane: whenTrue where a < b, else whenFalse (a NaN compares false). */
    static StereoSample ifLess (StereoSample a, StereoSample b, StereoSample whenTrue, StereoSample whenFalse) noexcept
    {
        const auto mask = _mm_cmplt_pd (a.v, b.v);
        return { _mm_or_pd (_mm_and_pd (mask, whenTrue.v), _mm_andnot_pd (mask, whenFalse.v)) };
    }

    /** Per lane: whenTrue where a >= b, else whenFalse (a NaN compares false). */
    static StereoSample ifAtLeast (StereoSample a, StereoSample b, StereoSample whenTrue, StereoSample whenFalse) noexcept
    {
        const auto mask = _mm_cmpge_pd (a.v, b.v);
        return { _mm_or_pd (_mm_and_pd (mask, whenTrue.v), _mm_andnot_pd (mask, whenFalse.v)) };
    }
#else
    double l, r;

    static StereoSample of (double left, double right) noexcept { return { left, right }; }
    static StereoSample splat (double x) noexcept { return { x, x }; }
    static StereoSample load (const double* leftThenRight) noexcept { return { leftThenRight[0], leftThenRight[1] }; }

    static StereoSample finiteOrZero (float left, float right) noexcept
    {
        return { std::isfinite (left) ? static_cast<double> (left) : 0.0, std::isfinite (right) ? static_cast<double> (right) : 0.0 };
    }

    double left() const noexcept { return l; }
    double right() const noexcept { return r; }
    StereoSample swapped() const noexcept { return { r, l }; }

    friend StereoSample operator+ (StereoSample a, StereoSample b) noexcept { return { a.l + b.l, a.r + b.r }; }
    friend StereoSample operator- (StereoSample a, StereoSample b) noexcept { return { a.l - b.l, a.r - b.r }; }
    friend StereoSample operator* (StereoSample a, StereoSample b) noexcept { return { a.l * b.l, a.r * b.r }; }
    friend StereoSample operator/ (StereoSample a, StereoSample b) noexcept { return { a.l / b.l, a.r / b.r }; }
    friend StereoSample operator- (StereoSample a) noexcept { return { -a.l, -a.r }; }

    static StereoSample ifLess (StereoSample a, StereoSample b, StereoSample whenTrue, StereoSample whenFalse) noexcept
    {
        return { a.l < b.l ? whenTrue.l : whenFalse.l, a.r < b.r ? whenTrue.r : whenFalse.r };
    }

    static StereoSample ifAtLeast (StereoSample a, StereoSample b, StereoSample whenTrue, StereoSample whenFalse) noexcept
    {
        return { a.l >= b.l ? whenTrue.l : whenFalse.l, a.r >= b.r ? whenTrue.r : whenFalse.r };
    }
#endif
};

/** Both lanes split into their whole part, truncated toward zero as a cast to int
    does, and the remainder x - whole, as the scalar code computes it. */
struct StereoIndex
{
    std::int32_t left, right;
    StereoSample fraction;

    static StereoIndex of (StereoSample x) noexcept
    {
#if VESMIRE_STEREO_SSE2
        const auto whole = _mm_cvttpd_epi32 (x.v);
        const StereoSample rest { _mm_sub_pd (x.v, _mm_cvtepi32_pd (whole)) };
        return { _mm_cvtsi128_si32 (whole), _mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, 1)), rest };
#else
        const auto l = static_cast<std::int32_t> (x.l);
        const auto r = static_cast<std::int32_t> (x.r);
        return { l, r, { x.l - l, x.r - r } };
#endif
    }
};

} // namespace vesmire

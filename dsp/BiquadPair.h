#pragma once

#include "Biquad.h"
#include "StereoSample.h"

namespace vesmire
{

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

    StereoSample processSample (StereoSample x) noexcept { return directFormIStep (*this, x); }

    StereoSample b0, b1, b2, a1, a2;
    StereoSample x1, x2, y1, y2;
};

} // namespace vesmire

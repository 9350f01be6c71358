#pragma once

#include "ChannelSections.h"

#include <cstddef>

namespace vesmire
{

/** One Direct Form I section per lane, stored as plain numbers. */
template <std::size_t lanes>
struct StoredSection
{
    double b0[lanes], b1[lanes], b2[lanes], a1[lanes], a2[lanes];
    double x1[lanes], x2[lanes], y1[lanes], y2[lanes];
};

/** The sixteen sections' running state, grouped four lanes at a time as the sample loop
    runs them: each group is two sections, left and right of each, that the loop steps
    at the same moment. The emphasis shelf hears the input while the delay lines' low-pass
    hears the delayed copy; the two sections behind each of those hear their outputs;
    the low cut and the de-emphasis share the last group, each working on a different
    sample (the loop is pipelined). */
struct SectionBank
{
    StoredSection<4> emphasisAndAntialiasOut;
    StoredSection<4> antialiasInAndCrossHighPass;
    StoredSection<4> dryLowPassAndWetHighPass;
    StoredSection<4> lowCutAndDeemphasis;

    /** Takes the low cut's coefficients from its designs, keeping the history. */
    void loadLowCut (const Biquad& left, const Biquad& right) noexcept
    {
        setCoefficients (lowCutAndDeemphasis, InLane { left, 0 });
        setCoefficients (lowCutAndDeemphasis, InLane { right, 1 });
    }

    /** Takes the four anti-alias low-passes' coefficients from their designs. */
    void loadAntialias (const ChannelSections& left, const ChannelSections& right) noexcept
    {
        setCoefficients (antialiasInAndCrossHighPass, InLane { left.antialiasIn, 0 });
        setCoefficients (antialiasInAndCrossHighPass, InLane { right.antialiasIn, 1 });
        setCoefficients (emphasisAndAntialiasOut, InLane { left.antialiasOut, 2 });
        setCoefficients (emphasisAndAntialiasOut, InLane { right.antialiasOut, 3 });
    }

    /** Takes coefficients and history (cleared after a new sample rate) from the designs. */
    void load (const ChannelSections& left, const ChannelSections& right) noexcept
    {
        forEachGroup ([] (auto& stored, const auto&... sections) { (setAll (stored, sections), ...); }, left, right);
    }

private:
    /** A section and its lane in a group. */
    struct InLane
    {
        const Biquad& section;
        std::size_t lane;
    };

    template <typename Visit>
    void forEachGroup (Visit&& visit, const ChannelSections& l, const ChannelSections& r) noexcept
    {
        visit (emphasisAndAntialiasOut, InLane { l.emphasis, 0 }, InLane { r.emphasis, 1 }, InLane { l.antialiasOut, 2 }, InLane { r.antialiasOut, 3 });
        visit (antialiasInAndCrossHighPass, InLane { l.antialiasIn, 0 }, InLane { r.antialiasIn, 1 }, InLane { l.crossHighPass, 2 }, InLane { r.crossHighPass, 3 });
        visit (dryLowPassAndWetHighPass, InLane { l.dryLowPass, 0 }, InLane { r.dryLowPass, 1 }, InLane { l.wetHighPass, 2 }, InLane { r.wetHighPass, 3 });
        visit (lowCutAndDeemphasis, InLane { l.lowCut, 0 }, InLane { r.lowCut, 1 }, InLane { l.deemphasis, 2 }, InLane { r.deemphasis, 3 });
    }

    template <std::size_t lanes>
    static void setCoefficients (StoredSection<lanes>& s, InLane in) noexcept
    {
        s.b0[in.lane] = in.section.b0;
        s.b1[in.lane] = in.section.b1;
        s.b2[in.lane] = in.section.b2;
        s.a1[in.lane] = in.section.a1;
        s.a2[in.lane] = in.section.a2;
    }

    template <std::size_t lanes>
    static void setAll (StoredSection<lanes>& s, InLane in) noexcept
    {
        setCoefficients (s, in);
        s.x1[in.lane] = in.section.x1;
        s.x2[in.lane] = in.section.x2;
        s.y1[in.lane] = in.section.y1;
        s.y2[in.lane] = in.section.y2;
    }
};

} // namespace vesmire

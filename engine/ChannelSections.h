#pragma once

#include "ChorusSettings.h"
#include "dsp/Biquad.h"

namespace vesmire
{

/** The eight filter roles of one channel of the chorus, in signal order. Section is a
    Biquad for the sections themselves, or a working copy that runs both channels. */
template <typename Section>
struct SectionRoles
{
    Section emphasis;      // input high shelf: lifts the highs before the delay
    Section antialiasIn;   // low-pass in front of the delay line
    Section antialiasOut;  // low-pass behind it
    Section dryLowPass;    // the dry path's low-passed copy
    Section wetHighPass;   // wet path, fixed
    Section crossHighPass; // what is fed to the other channel
    Section deemphasis;    // output high shelf: takes the input's lift back
    Section lowCut;        // wet path, the Low Cut parameter

    /** Calls visit (ours, theirs...) once per role, in signal order. */
    template <typename Visit, typename... Others>
    void forEachRole (Visit&& visit, Others&... others)
    {
        visit (emphasis, others.emphasis...);
        visit (antialiasIn, others.antialiasIn...);
        visit (antialiasOut, others.antialiasOut...);
        visit (dryLowPass, others.dryLowPass...);
        visit (wetHighPass, others.wetHighPass...);
        visit (crossHighPass, others.crossHighPass...);
        visit (deemphasis, others.deemphasis...);
        visit (lowCut, others.lowCut...);
    }
};

using ChannelSections = SectionRoles<Biquad>;

/** Designs every section of both channels for a sample rate and clears their history. */
inline void setSampleRate (ChannelSections& left, ChannelSections& right, double sampleRate) noexcept
{
    left.forEachRole ([sampleRate] (Biquad& section, Biquad& other)
                      {
        section.setSampleRate (sampleRate);
        other.setSampleRate (sampleRate); },
                      right);
}

/** One channel's sections as the chorus builds them. The two shelves mirror each other
    (S 0.5, +-15 dB at 1400 Hz), so the output takes back exactly the input's lift.
    The anti-alias and Low Cut corners start where their parameters start. */
inline ChannelSections makeChannelSections() noexcept
{
    const ChorusSettings defaults;

    return {
        Biquad::highShelf (1400.0, 0.5, 15.0),
        Biquad::lowPass2 (static_cast<double> (defaults.antialiasFrequency), 0.85),
        Biquad::lowPass2 (static_cast<double> (defaults.antialiasFrequency), 0.85),
        Biquad::lowPass1 (110.0),
        Biquad::highPass1 (195.0),
        Biquad::highPass1 (195.0),
        Biquad::highShelf (1400.0, 0.5, -15.0),
        Biquad::highPass1 (static_cast<double> (defaults.lowCut)),
    };
}

} // namespace vesmire

/*
 * Carries the host's last position forward frame by frame and hands the audio path its tempo and
 * play state. Callers must advance up to a new position's frame before taking it, so that the time
 * gone by counts at the old speed and tempo.
 */
#include "HostTime.h"

#include <cmath>

namespace vesmire::lv2
{

void HostTime::advance (std::uint32_t frames) noexcept
{
    if (! known || ! now.hasSpeed || now.speed == 0.0 || frames == 0)
        return;

    const auto elapsed = static_cast<double> (frames) * now.speed;

    if (now.hasFrame)
        now.frame += elapsed;

    if (! now.hasTempo || ! (sampleRate > 0.0))
        return;

    const auto beats = elapsed / sampleRate * now.beatsPerMinute / 60.0;

    if (now.hasBeat)
        now.beat += beats;

    if (now.hasBarBeat)
    {
        now.barBeat += beats;

        // Whole bars go over into the bar count, where the host gave a bar length.
        if (now.hasBeatsPerBar && now.beatsPerBar > 0.0 && (now.barBeat >= now.beatsPerBar || now.barBeat < 0.0))
        {
            // Rounding down serves reverse play too: at 4 beats per bar, 9.5 becomes beat 1.5 two
            // bars on, and -1 becomes beat 3 one bar back.
            const auto bars = std::floor (now.barBeat / now.beatsPerBar);
            now.barBeat -= bars * now.beatsPerBar;

            if (now.hasBar)
                now.bar += bars;
        }
    }
}

Transport HostTime::transport() const noexcept
{
    Transport transport;

    if (! known)
        return transport;

    transport.tempoKnown = now.hasTempo;
    transport.bpm = now.beatsPerMinute;
    transport.playing = now.hasSpeed && now.speed != 0.0;
    return transport;
}

} // namespace vesmire::lv2

#pragma once

#include "processor/AudioEntry.h"

#include <cstdint>

namespace vesmire::lv2
{

/** The host's transport as an LV2 host tells it: a time:Position when it changes (the
    transport starts, stops, jumps or changes tempo), and nothing in between, where the
    plug-in carries it forward itself. Plain values; nothing allocated.

    A position replaces the last one: what it does not give is not known (a host without a
    tempo sends none, and the Rate knob then sets the sweep). Between positions, the frame
    moves by the run's length times the speed, the beats by the tempo, and the tempo and time
    signature hold. Before the first position there is none. */
class HostTime
{
public:
    /** What a time:Position gave; each field only where the host gave it. */
    struct Position
    {
        bool hasFrame = false, hasSpeed = false, hasTempo = false, hasBar = false, hasBarBeat = false, hasBeat = false,
             hasBeatsPerBar = false, hasBeatUnit = false;
        double frame = 0.0, speed = 0.0, beatsPerMinute = 0.0, bar = 0.0, barBeat = 0.0, beat = 0.0, beatsPerBar = 0.0, beatUnit = 0.0;
    };

    explicit HostTime (double sampleRateInHz) noexcept : sampleRate (sampleRateInHz) {}

    /** The host's position from now on. */
    void take (const Position& position) noexcept { now = position; known = true; }

    /** Frames of the run went by at the host's speed. */
    void advance (std::uint32_t frames) noexcept;

    bool isKnown() const noexcept { return known; }
    const Position& position() const noexcept { return now; }

    /** As the audio path takes it. */
    Transport transport() const noexcept;

private:
    double sampleRate;
    Position now;
    bool known = false;
};

} // namespace vesmire::lv2

#pragma once

#include <iterator>
#include <optional>

namespace vesmire
{

/** One choice of the tempo menu that locks the sweep to the host: one oscillator
    cycle lasts beatsPerCycle beats (a beat is a quarter note). */
struct NoteValue
{
    const char* name;
    double beatsPerCycle;
};

/** The menu entry that leaves the sweep to the Rate knob: tempo scale 1. */
inline constexpr const char* rateKnobName = "Rate Knob";

/** Tempo scales 2 to 14, in menu order. Dotted notes last 3/2 of the plain note,
    triplets 4/3 of it. The triplet lengths are the doubles nearest to 8/3, 4/3, 2/3
    and 1/3: dividing by them is the rounding the sound is defined by. Dividing by a
    power of two rounds exactly as multiplying by its inverse, so the plain notes
    take the same division. */
inline constexpr NoteValue noteValues[] = {
    { "Whole", 4.0 },
    { "Half", 2.0 },
    { "Quarter", 1.0 },
    { "Eighth", 0.5 },
    { "Sixteenth", 0.25 },
    { "Dotted Half", 3.0 },
    { "Dotted Quarter", 1.5 },
    { "Dotted Eighth", 0.75 },
    { "Dotted Sixteenth", 0.375 },
    { "Half Triplet", 2.6666666666666665 },
    { "Quarter Triplet", 1.3333333333333333 },
    { "Eighth Triplet", 0.6666666666666666 },
    { "Sixteenth Triplet", 0.3333333333333333 },
};

inline constexpr int firstNoteValueScale = 2;
inline constexpr int lastTempoScale = firstNoteValueScale + static_cast<int> (std::size (noteValues)) - 1;

/** What the host tells about its tempo, as far as the sweep's rate needs it. */
struct HostTempo
{
    enum class Kind
    {
        noPlayHead, // nothing to ask: the rate stays where it was
        noTempo,    // a host that gives no position or no tempo: the Rate knob takes over
        known
    };

    static HostTempo absent() noexcept { return { Kind::noPlayHead, 0.0 }; }
    static HostTempo unknown() noexcept { return { Kind::noTempo, 0.0 }; }
    static HostTempo at (double beatsPerMinute) noexcept { return { Kind::known, beatsPerMinute }; }

    Kind kind = Kind::noPlayHead;
    double bpm = 0.0;
};

/** Whether a tempo scale needs the host's tempo; only then is the host asked. */
inline bool followsHostTempo (float tempoScale) noexcept
{
    return tempoScale > 1.0f;
}

/** The oscillator's rate in Hz for a tempo scale, the Rate knob's value and what the
    host says of its tempo; empty where the rate stays as it was (a value that names
    no menu entry, or a host without a play head). */
inline std::optional<double> oscillatorRateFor (float tempoScale, float modRateHz, const HostTempo& tempo) noexcept
{
    if (tempoScale == 1.0f)
        return static_cast<double> (modRateHz);

    if (! followsHostTempo (tempoScale) || tempo.kind == HostTempo::Kind::noPlayHead)
        return {};

    if (tempo.kind == HostTempo::Kind::noTempo)
        return static_cast<double> (modRateHz);

    const auto beatsPerSecond = tempo.bpm / 60.0;

    for (int i = 0; i < static_cast<int> (std::size (noteValues)); ++i)
        if (tempoScale == static_cast<float> (firstNoteValueScale + i))
            return beatsPerSecond / noteValues[i].beatsPerCycle;

    return {};
}

} // namespace vesmire

#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace vesmire
{

/** What a host says of its transport, as far as the audio path uses it. */
struct Transport
{
    /** False where the host gives no tempo: the Rate knob then sets the sweep's rate. */
    bool tempoKnown = false;
    double bpm = 0.0;
    bool playing = false;
};

/** One thing a host said in a block, at the frame from which it counts. */
struct BlockEvent
{
    enum class Kind : std::uint8_t
    {
        normalisedValue, // a parameter's value in 0..1, as VST3 hosts send it
        plainValue,      // a parameter's value in its own unit, as LV2 hosts send it
        transport
    };

    std::int32_t frame;
    // Ties at one frame keep the order in which the host said them.
    std::uint32_t sequence;
    Kind kind;
    bool tempoKnown;
    bool playing;
    std::int16_t parameter;
    // The value, or the tempo of a transport.
    double value;

    Transport transport() const noexcept { return { tempoKnown, value, playing }; }

    static BlockEvent valueAt (std::int32_t frame, int parameter, double value, Kind kind) noexcept
    {
        return { frame, 0, kind, false, false, static_cast<std::int16_t> (parameter), value };
    }

    static BlockEvent transportAt (std::int32_t frame, const Transport& transport) noexcept
    {
        return { frame, 0, Kind::transport, transport.tempoKnown, transport.playing, 0, transport.bpm };
    }
};

/** A block's events in time order, as the audio path walks them. */
class BlockEventList
{
public:
    BlockEventList() noexcept = default;
    BlockEventList (const BlockEvent* firstEvent, int eventCount) noexcept : first (firstEvent), count (eventCount) {}

    const BlockEvent* begin() const noexcept { return first; }
    const BlockEvent* end() const noexcept { return first + count; }
    int size() const noexcept { return count; }

private:
    const BlockEvent* first = nullptr;
    int count = 0;
};

/** The events of one block, filled by a host adapter and walked in time order by the audio
    path. A fixed list: nothing allocates, and a host that says more than it holds loses
    only what the adapter chose to drop. Room for `kept` more is held back for the last word
    of each source (a VST3 host's queues, an LV2 host's parameters), which a full list must
    not lose (see addFinal). Not shared between threads. */
template <int ordinary, int kept>
class BlockEvents
{
public:
    /** Adds an event; false where the list is full. */
    bool add (const BlockEvent& event) noexcept { return append (used < ordinaryRoom, event); }

    /** Adds an event from the room held back. */
    bool addFinal (const BlockEvent& event) noexcept { return append (true, event); }

    void clear() noexcept { used = 0; }

    /** Puts the events in time order, those at one frame in the order they were added. */
    void sort() noexcept
    {
        // In place: std::sort allocates nothing, and the sequence makes it stable.
        if (used > 1)
            std::sort (events.data(), events.data() + used, [] (const BlockEvent& a, const BlockEvent& b)
                       { return a.frame < b.frame || (a.frame == b.frame && a.sequence < b.sequence); });
    }

    int size() const noexcept { return static_cast<int> (used); }
    BlockEventList list() const noexcept { return { events.data(), size() }; }

private:
    static constexpr std::size_t ordinaryRoom = static_cast<std::size_t> (ordinary);

    bool append (bool roomLeft, BlockEvent event) noexcept
    {
        if (! roomLeft || used >= events.size())
            return false;

        event.sequence = static_cast<std::uint32_t> (used);
        events[used++] = event;
        return true;
    }

    std::array<BlockEvent, static_cast<std::size_t> (ordinary + kept)> events;
    std::size_t used = 0;
};

} // namespace vesmire

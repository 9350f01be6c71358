#pragma once

#include "BlockEvents.h"

#include <cstdint>

namespace vesmire
{

/** Parameters by index, as the host adapters address them: the plug-in's eleven in creation
    order, then the bypass. */
namespace EntryParameters
{
inline constexpr int bypass = 11;
inline constexpr int count = 12;
} // namespace EntryParameters

/** One block of audio as a host adapter hands it over. */
struct AudioBlock
{
    /** False where the adapter could not read the host's block as audio (buffers it cannot
        use, audio before the host set the plug-in up): the block is then refused. */
    bool readable = true;

    /** Channels (1 or 2) of numSamples frames. An input channel that is null is heard as
        silence; an output channel that is null is computed and dropped. Inputs and outputs
        may be the same buffers. A block of no frames carries only its events, as a host
        flushes parameters. */
    const float* const* inputs = nullptr;
    float* const* outputs = nullptr;
    int channels = 0;
    int numSamples = 0;
};

/** The audio path of one plug-in instance, as the host adapters in front of the framework's
    wrappers (vst3/, lv2/) drive it, so that nothing on the processing thread waits or
    allocates and every automation point lands on its sample.

    Processing thread: process() and, while no block runs, resetHistory(). The parameter
    numbers are constant answers for any thread. */
class AudioEntry
{
public:
    /** One block: the audio up to each event, then the event, in the list's order. The
        block is refused where the adapter could not read it, or while the audio path is not
        ready (never prepared at a supported rate, or being prepared on another thread):
        the outputs are then silent. A refused block's events still land, as do those of a
        block of no frames, which any thread may send while none processes. Gives whether
        the audio was processed. */
    virtual bool process (const AudioBlock& block, BlockEventList events) noexcept = 0;

    /** Forgets what the sound has heard: the sweep back to its start, the delay lines and
        filters silent, as a fresh instance at the same rate and settings. Allocates nothing.
        Only while no block runs (LV2's activate). */
    virtual void resetHistory() noexcept = 0;

    /** The index of the parameter a VST3 host addresses by this number, or -1; and the number. */
    virtual int findVst3Parameter (std::uint32_t id) const noexcept = 0;
    virtual std::uint32_t vst3ParameterId (int index) const noexcept = 0;

protected:
    ~AudioEntry() = default;
};

/** How a host adapter lets the framework's side of the plug-in hear of values the host set
    on the processing thread, in the framework's own way for host values, so that the
    framework does not report them back to the host as the plug-in's own edits. */
class HostSync
{
public:
    struct Value
    {
        int parameter;
        double normalised;
    };

    /** Called on the plug-in's message thread, or a host's thread saving or restoring a
        state, with the values the host moved since the last call, and whether the host's
        transport is playing. */
    virtual void deliver (const Value* values, int count, bool playing) = 0;

protected:
    ~HostSync() = default;
};

/** What the host adapters ask of the plug-in off the processing thread: the message
    thread and the host's threads that save, restore, open windows and tear down. */
class ControlEntry
{
public:
    /** Sets the adapter's way of telling the framework of host values; null for none.
        Setting null waits for a delivery in progress, so the adapter may then go. */
    virtual void setHostSync (HostSync*) = 0;

    /** Brings the framework's side up to the values the host set, at once: before a state is
        saved or restored, which the framework does from its own copy. */
    virtual void syncHostValues() = 0;

    /** After the framework restored a state: the bypass the framework now holds, in the
        block it keeps of its own at the end of the host's state. */
    virtual void adoptFrameworkState (const void* state, int sizeInBytes) = 0;

    /** Values the plug-in set itself (its window, a restored state): how many times the
        parameter was set so, and the latest value, in the parameter's own unit. Any thread. */
    virtual std::uint32_t ownChangeCount (int index) const noexcept = 0;
    virtual float ownValue (int index) const noexcept = 0;

protected:
    ~ControlEntry() = default;
};

/** Both sides of one plug-in instance's entry. It lives as long as the instance that hands
    it out, and is not counted. */
struct EntryPoints
{
    AudioEntry& audio;
    ControlEntry& control;
};

/** The interface identifier under which the VST3 component hands out its EntryPoints. */
inline constexpr char entryPointsInterfaceId[16] = { '\x5e', '\x1b', '\x7d', '\x40', '\x93', '\x2c', '\x4f', '\x62',
                                                     '\xa8', '\x0e', '\x57', '\xc3', '\x26', '\xd4', '\x19', '\xbb' };

/** The symbol of the function, in the framework's library, that hands an LV2 adapter the
    entry points of the plug-in instance its thread has just created: EntryPoints* (void). */
inline constexpr const char* takeEntryPointsSymbol = "vesmireTakeEntryPoints";

} // namespace vesmire

#pragma once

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

    /** Called off the processing thread with the values the host moved since the last call,
        and whether the host's transport is playing. */
    virtual void deliver (const Value* values, int count, bool playing) = 0;

protected:
    ~HostSync() = default;
};

/** The audio path of one plug-in instance, for the host adapters that stand in front of the
    framework's wrappers (vst3/, lv2/). They drive it themselves, so that nothing on the
    processing thread waits or allocates, and every automation point lands on its sample.

    On the processing thread a block is beginBlock(), then setTransport(), setHostValue() and
    process() in time order, then endBlock(); a value set reaches the sound from the next
    sample processed. setHostValue() may also come outside a block, as a host flushes
    parameters without audio. Everything else belongs to the other threads.

    The entry lives as long as the plug-in instance that hands it out, and is not counted. */
class AudioEntry
{
public:
    /** Parameters by index: the plug-in's eleven in creation order, then the bypass. */
    static constexpr int bypass = 11;
    static constexpr int parameterCount = 12;

    /** False while the audio path is not ready (never prepared at a supported rate, or being
        prepared on another thread): the caller then silences its outputs and ends there. */
    virtual bool beginBlock() noexcept = 0;
    virtual void endBlock() noexcept = 0;
    virtual void setTransport (const Transport&) noexcept = 0;

    /** A host's value, normalised to 0..1 as VST3 hosts send it, or in the parameter's own
        unit as LV2 hosts do; one that is no number is turned away. */
    virtual void setHostValue (int index, double normalised) noexcept = 0;
    virtual void setHostPlainValue (int index, float plain) noexcept = 0;

    /** Processes channels (1 or 2) of numSamples frames. An input channel that is null is
        heard as silence; an output channel that is null is computed and dropped. Inputs
        and outputs may be the same buffers. */
    virtual void process (const float* const* inputs, float* const* outputs, int channels, int numSamples) noexcept = 0;

    /** The index of the parameter a VST3 host addresses by this number, or -1; and the number. */
    virtual int findVst3Parameter (std::uint32_t id) const noexcept = 0;
    virtual std::uint32_t vst3ParameterId (int index) const noexcept = 0;

    /** Sets the adapter's way of telling the framework of host values; null for none. */
    virtual void setHostSync (HostSync*) noexcept = 0;

    /** Brings the framework's side up to the values the host set, at once: before a state is
        saved or restored, which the framework does from its own copy. */
    virtual void syncHostValues() = 0;

    /** After the framework restored a state: the bypass the framework now holds, in the
        block it keeps of its own at the end of the host's state. */
    virtual void adoptFrameworkState (const void* state, int sizeInBytes) = 0;

    /** Values the plug-in set itself (its window, a restored state): how many times the
        parameter was set so, and the latest value, in the parameter's own unit. */
    virtual std::uint32_t ownChangeCount (int index) const noexcept = 0;
    virtual float ownValue (int index) const noexcept = 0;

protected:
    ~AudioEntry() = default;
};

/** The interface identifier under which the VST3 component hands out its audio entry. */
inline constexpr char audioEntryInterfaceId[16] = { '\x5e', '\x1b', '\x7d', '\x40', '\x93', '\x2c', '\x4f', '\x61',
                                                    '\xa8', '\x0e', '\x57', '\xc3', '\x26', '\xd4', '\x19', '\xbb' };

/** The symbol of the function, in the framework's library, that hands an LV2 adapter the
    entry of the plug-in instance its thread has just created: AudioEntry* (void). */
inline constexpr const char* takeAudioEntrySymbol = "vesmireTakeAudioEntry";

} // namespace vesmire

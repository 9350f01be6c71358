#pragma once

#include "HostOptions.h"
#include "HostTime.h"
#include "PortLayout.h"
#include "processor/AudioEntry.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>

namespace vesmire::lv2
{

/** One plug-in instance as hosts see it: the framework's instance, for its state and its
    window, with one control input port per parameter, and an audio path of our own.

    Hosts show, store and restore control ports; they keep no values for the framework's
    parameter messages. So the parameters are published as ports. The adapter runs the
    plug-in itself, through its audio entry: the framework's run would take the processor's
    lock and set each moved parameter through the framework's notifications on the
    processing thread. It translates a run into the block's events: a port the host moved
    takes effect at the start of the run, a value the host sends as a patch:Set message at
    its frame, the host's own bypass (lv2:enabled) at the start; the audio entry then splits
    the run, refuses it where it must and bypasses. A run of any length is processed as it
    comes. The host's transport it keeps between the positions the host sends, each taking
    effect at its frame (see HostTime), and it keeps it going through runs the audio path
    refuses. Values the plug-in sets itself (its window, a restored state) are there for the
    plug-in's window to tell the host (see UiAdapter).

    Nothing in the host's event sequence is trusted beyond what it can be held to: the
    sequence is read no further than its own size, nor than the host said the port holds;
    an event or an object whose contents do not fit in it ends the reading of it; an event
    out of time order or past the run counts where the run has got to, or at its last frame;
    and at most maxEventsPerRun events are read. Where more values come than the block's
    events hold, each parameter's last one lands all the same. activate() makes the plug-in
    forget what it has heard, as LV2 asks. */
class PortAdapter
{
public:
    static LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features);
    static void connectPort (LV2_Handle, uint32_t port, void* data);
    static void activate (LV2_Handle);
    static void run (LV2_Handle, uint32_t frames);
    static void deactivate (LV2_Handle);
    static void cleanup (LV2_Handle);
    static const void* extensionData (const char* uri);

    /** The most events of the host's sequence read in one run. */
    static constexpr int maxEventsPerRun = 16384;

    /** The framework's own instance, which its window needs. */
    LV2_Handle innerInstance() const noexcept { return inner; }

    /** The latest value the plug-in set for a parameter itself, if the caller has not seen it
        yet and the host has not moved the port since (generationSeen counts such values). */
    bool takeReport (std::size_t parameter, std::uint32_t& generationSeen, float& value) const noexcept;

private:
    PortAdapter (LV2_Handle innerInstance, EntryPoints& entry, std::unique_ptr<HostOptions> options, LV2_URID_Map& map, double sampleRate);

    void connect (uint32_t port, void* data) noexcept;
    void process (uint32_t frames) noexcept;
    void takePorts() noexcept;
    void readSequence (uint32_t frames) noexcept;
    void take (const LV2_Atom_Event& event, std::int32_t frame) noexcept;
    void addValue (std::int32_t frame, int parameter, float plain) noexcept;
    int parameterSetBy (const LV2_Atom_Object& object, float& value) const noexcept;
    void positionIn (const LV2_Atom_Object& object, HostTime::Position& position) const noexcept;
    bool readNumber (const LV2_Atom* atom, double& number) const noexcept;
    void writeOutputs (uint32_t frames, bool silent) noexcept;

    static LV2_State_Status store (LV2_Handle, LV2_State_Store_Function, LV2_State_Handle, uint32_t flags, const LV2_Feature* const*);
    static LV2_State_Status restore (LV2_Handle, LV2_State_Retrieve_Function, LV2_State_Handle, uint32_t flags, const LV2_Feature* const*);

    LV2_Handle inner;
    EntryPoints& entry;
    std::unique_ptr<HostOptions> hostOptions;
    LV2_Atom_Forge forge {};
    LV2_URID patchSet, patchSubject, patchProperty, patchValue, atomFloat, atomDouble, atomInt, atomLong, atomBool, atomObject,
        atomBlank, atomUrid, atomFrameTime, timePosition, timeFrame, timeSpeed, timeBeatsPerMinute, timeBar, timeBarBeat, timeBeat, timeBeatsPerBar,
        timeBeatUnit, pluginUrid;
    std::array<LV2_URID, PortLayout::parameterCount> properties {};

    std::array<const float*, PortLayout::parameterCount> ports {};
    std::array<float, PortLayout::parameterCount> lastPortValue {};
    std::array<std::atomic<std::uint32_t>, PortLayout::parameterCount> hostMovedAfter {};
    float lastEnabled = 1.0f;
    HostTime time;

    // The run's events, and the last value of each parameter (and the last transport) that
    // found them full; the frame up to which the host's time has been carried.
    BlockEvents<4096, PortLayout::parameterCount + 1> events;
    std::array<bool, PortLayout::parameterCount> valueLeftOver {};
    std::array<BlockEvent, PortLayout::parameterCount> leftOverValues {};
    bool transportLeftOver = false;
    BlockEvent leftOverTransport {};
    std::int32_t timeCarriedTo = 0;

    std::array<float*, PortLayout::audioPorts> audio {};
    const LV2_Atom_Sequence* hostIn = nullptr;
    LV2_Atom_Sequence* hostOut = nullptr;
    float* latency = nullptr;
    const float* enabled = nullptr;
};

} // namespace vesmire::lv2

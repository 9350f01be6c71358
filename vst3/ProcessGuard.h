#pragma once

#include "AutomationPoints.h"
#include "ValueChanges.h"
#include "processor/AudioEntry.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <atomic>
#include <mutex>

namespace vesmire::vst3
{

/** The audio component as hosts see it: the framework's component, with every call but
    process() passed on to it. Processing it does itself, through the plug-in's audio
    entry, so that nothing on the processing thread waits or allocates (the framework's
    wrapper copies a channel map and takes the processor's lock in every block), and so
    that every automation point reaches the sound at its own sample (the framework applies
    a queue's last point at the block's start).

    It translates: it reads the host's buses as the framework would (the arrangement the
    framework agreed to and the buses the host activated decide what is heard and where the
    sound goes), the host's transport, and the host's parameter points into the block's
    events (see AutomationPoints), and makes one call on the audio entry, which splits the
    block at its events, refuses it where it must and bypasses. Each thing the host says is
    read once per block. And it keeps a host that breaks the rules of processing from doing
    harm:
    - a block with a negative length, missing bus arrays or a negative channel count is
      refused; one with samples of another size than the one set up, or audio before the
      host has set up processing and activated the component, is refused with silent
      outputs; the points of every refused block still land;
    - an announced block length of zero or less is refused, and a vast one is set up as at
      most maxSetUpLength, which bounds what the framework allocates; longer blocks than
      announced are processed all the same;
    - a block without audio (a flush of parameters) may come from any thread, also while
      another processes; a second block of audio, or flush, while one is in progress is
      refused, its last point of each parameter landing all the same;
    - an allocation that fails while the framework is set up is answered kOutOfMemory,
      never thrown at the host.

    What the host set while processing reaches the framework's side on the message thread
    (HostSync), as parameter changes in a block without audio, so the framework takes them
    as a host's values and does not report them back as the plug-in's own edits.
*/
class ProcessGuard final : public Steinberg::Vst::IComponent,
                     public Steinberg::Vst::IAudioProcessor,
                     public Steinberg::Vst::IUnitInfo,
                     public Steinberg::Vst::IConnectionPoint,
                     public Steinberg::Vst::IProcessContextRequirements,
                     private HostSync
{
public:
    /** The longest block the framework is ever told of, whatever a host announces. */
    static constexpr Steinberg::int32 maxSetUpLength = 65536;

    /** How many of a block's points and transports the guard keeps, besides each queue's last. */
    static constexpr int blockEventCapacity = 4096;

    /** The guard for a component of the framework's, which must hand out the plug-in's entry
        points; null where it does not. Holds its own reference to the component. */
    static ProcessGuard* create (Steinberg::Vst::IComponent& framework);

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginBase and IComponent
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    Steinberg::tresult PLUGIN_API getControllerClassId (Steinberg::TUID classId) override;
    Steinberg::tresult PLUGIN_API setIoMode (Steinberg::Vst::IoMode mode) override;
    Steinberg::int32 PLUGIN_API getBusCount (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
    Steinberg::tresult PLUGIN_API getBusInfo (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                              Steinberg::Vst::BusInfo& bus) override;
    Steinberg::tresult PLUGIN_API getRoutingInfo (Steinberg::Vst::RoutingInfo& inInfo, Steinberg::Vst::RoutingInfo& outInfo) override;
    Steinberg::tresult PLUGIN_API activateBus (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                               Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setActive (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream* state) override;

    // IAudioProcessor
    Steinberg::tresult PLUGIN_API setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                                      Steinberg::Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement (Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                     Steinberg::Vst::SpeakerArrangement& arrangement) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize (Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing (Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process (Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // IUnitInfo
    Steinberg::int32 PLUGIN_API getUnitCount() override;
    Steinberg::tresult PLUGIN_API getUnitInfo (Steinberg::int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
    Steinberg::int32 PLUGIN_API getProgramListCount() override;
    Steinberg::tresult PLUGIN_API getProgramListInfo (Steinberg::int32 listIndex, Steinberg::Vst::ProgramListInfo& info) override;
    Steinberg::tresult PLUGIN_API getProgramName (Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                                  Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API getProgramInfo (Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                                  Steinberg::Vst::CString attributeId, Steinberg::Vst::String128 attributeValue) override;
    Steinberg::tresult PLUGIN_API hasProgramPitchNames (Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex) override;
    Steinberg::tresult PLUGIN_API getProgramPitchName (Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                                       Steinberg::int16 midiPitch, Steinberg::Vst::String128 name) override;
    Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override;
    Steinberg::tresult PLUGIN_API selectUnit (Steinberg::Vst::UnitID unitId) override;
    Steinberg::tresult PLUGIN_API getUnitByBus (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, Steinberg::int32 busIndex,
                                                Steinberg::int32 channel, Steinberg::Vst::UnitID& unitId) override;
    Steinberg::tresult PLUGIN_API setUnitProgramData (Steinberg::int32 listOrUnitId, Steinberg::int32 programIndex, Steinberg::IBStream* data) override;

    // IConnectionPoint
    Steinberg::tresult PLUGIN_API connect (Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect (Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) override;

    // IProcessContextRequirements
    Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

private:
    ProcessGuard (Steinberg::Vst::IComponent& framework, EntryPoints& entry);
    ~ProcessGuard();

    /** One direction's buses as the host gave them in a block. */
    struct Buses
    {
        bool valid;
        // The host's channels, or null for none.
        Steinberg::Vst::Sample32** channels;
    };

    /** The buses as the framework agreed to them and the host activated them, read once per block. */
    struct Layout
    {
        Steinberg::int32 inputChannels, outputChannels;
        bool inputActive, outputActive;
    };

    /** Whether the host's bus arrays can be read at all. */
    static bool busesReadable (const Steinberg::Vst::ProcessData& data) noexcept;
    static void silenceOutputs (Steinberg::Vst::ProcessData& data, Steinberg::int32 numSamples) noexcept;

    /** The most buses of a direction looked at: the plug-in has one each way. */
    static constexpr Steinberg::int32 maxBusesRead = 2;
    static Buses busesOf (Steinberg::Vst::AudioBusBuffers* buses, Steinberg::int32 count, Steinberg::int32 layoutChannels, bool hostActive) noexcept;
    static Transport transportOf (const Steinberg::Vst::ProcessContext*) noexcept;

    Layout currentLayout() const noexcept;
    template <typename EventList>
    Steinberg::tresult processBlock (Steinberg::Vst::ProcessData& data, Steinberg::int32 numSamples, bool readable, EventList& events) noexcept;
    Steinberg::tresult processAlongside (Steinberg::Vst::ProcessData& data, Steinberg::int32 numSamples, bool readable) noexcept;

    /** What the framework agreed to, after a call that may have changed the buses. */
    void readArrangement();

    // HostSync
    void deliver (const HostSync::Value* values, int count, bool playing) override;

    std::atomic<Steinberg::uint32> references { 1 };

    Steinberg::Vst::IComponent* component;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IUnitInfo* units = nullptr;
    Steinberg::Vst::IConnectionPoint* connection = nullptr;
    Steinberg::Vst::IProcessContextRequirements* contextRequirements = nullptr;
    EntryPoints& entry;

    // Calls into the framework from the host's threads and from the plug-in's own message
    // thread, one at a time; never taken on the processing thread.
    std::recursive_mutex frameworkCalls;

    // What the framework was last set up with; written while the host does not process.
    std::atomic<Steinberg::int32> setUpLength { 0 };
    std::atomic<Steinberg::int32> setUpSampleSize { Steinberg::Vst::kSample32 };
    std::atomic<bool> active { false };
    std::atomic<Steinberg::int32> inputChannels { 2 }, outputChannels { 2 };
    std::atomic<bool> inputActive { false }, outputActive { false };

    // The events of a block, and those of a flush without audio, which may come from another
    // thread while a block is processed: each list one thread at a time fills and hands on.
    struct Events
    {
        std::atomic<bool> inUse { false };
        BlockEvents<blockEventCapacity, AutomationPoints::maxQueues> list;
    };

    struct FlushEvents
    {
        std::atomic<bool> inUse { false };
        BlockEvents<256, AutomationPoints::maxQueues> list;
    };

    Events blockEvents;
    FlushEvents flushEvents;

    ValueChanges delivered;
};

} // namespace vesmire::vst3

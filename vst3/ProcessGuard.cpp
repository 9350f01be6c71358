#include "ProcessGuard.h"

#include "InterfacePointers.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

using namespace Steinberg;

namespace vesmire::vst3
{

namespace
{
Steinberg::int32 channelCountOf (Vst::SpeakerArrangement arrangement)
{
    Steinberg::int32 count = 0;

    for (; arrangement != 0; arrangement &= arrangement - 1)
        ++count;

    return count;
}

// How deep this thread is in our calls into the framework: a host may call back into us from
// inside one, and the values it set must then not be brought over again from there.
thread_local int frameworkCallDepth = 0;

class FrameworkCall
{
public:
    explicit FrameworkCall (std::recursive_mutex& calls) : lock (calls) { ++frameworkCallDepth; }
    ~FrameworkCall() { --frameworkCallDepth; }

    FrameworkCall (const FrameworkCall&) = delete;
    FrameworkCall& operator= (const FrameworkCall&) = delete;

private:
    std::lock_guard<std::recursive_mutex> lock;
};

/** A call into the framework that may allocate: a failure is answered, never thrown at the host. */
template <typename Call>
tresult answering (Call&& call) noexcept
{
    try
    {
        return call();
    }
    catch (const std::bad_alloc&)
    {
        return kOutOfMemory;
    }
    catch (...)
    {
        return kInternalError;
    }
}

/** The whole of a host's state, as the framework reads it. */
std::vector<char> contentsOf (IBStream& state)
{
    // As the framework does: a size past this is a host's junk.
    constexpr size_t largest = 100 * 1024 * 1024;
    std::vector<char> bytes;

    if (state.seek (0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
        return bytes;

    for (int32 read = 1; read > 0 && bytes.size() < largest;)
    {
        const auto before = bytes.size();
        bytes.resize (before + 65536);
        read = 0;

        if (state.read (bytes.data() + before, 65536, &read) != kResultOk)
            read = 0;

        bytes.resize (before + static_cast<size_t> (std::max<int32> (read, 0)));
    }

    state.seek (0, IBStream::kIBSeekSet, nullptr);
    return bytes;
}
} // namespace

ProcessGuard* ProcessGuard::create (Vst::IComponent& framework)
{
    void* entry = nullptr;

    if (framework.queryInterface (entryPointsInterfaceId, &entry) != kResultOk || entry == nullptr)
        return nullptr;

    return new (std::nothrow) ProcessGuard (framework, *static_cast<EntryPoints*> (entry));
}

ProcessGuard::ProcessGuard (Vst::IComponent& framework, EntryPoints& entryPoints)
    : component (&framework)
    , processor (queryFrom<Vst::IAudioProcessor> (framework))
    , units (queryFrom<Vst::IUnitInfo> (framework))
    , connection (queryFrom<Vst::IConnectionPoint> (framework))
    , contextRequirements (queryFrom<Vst::IProcessContextRequirements> (framework))
    , entry (entryPoints)
{
    component->addRef();
    readArrangement();
    entry.control.setHostSync (this);
}

ProcessGuard::~ProcessGuard()
{
    // Waits for a delivery in progress on the plug-in's message thread.
    entry.control.setHostSync (nullptr);
    releaseIfAny (contextRequirements);
    releaseIfAny (connection);
    releaseIfAny (units);
    releaseIfAny (processor);
    releaseIfAny (component);
}

tresult PLUGIN_API ProcessGuard::queryInterface (const TUID queried, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;

    *object = nullptr;

    const auto is = [&queried] (const TUID other) { return FUnknownPrivate::iidEqual (queried, other); };

    if (is (FUnknown::iid) || is (IPluginBase::iid) || is (Vst::IComponent::iid))
        *object = static_cast<Vst::IComponent*> (this);
    else if (is (Vst::IAudioProcessor::iid) && processor != nullptr)
        *object = static_cast<Vst::IAudioProcessor*> (this);
    else if (is (Vst::IUnitInfo::iid) && units != nullptr)
        *object = static_cast<Vst::IUnitInfo*> (this);
    else if (is (Vst::IConnectionPoint::iid) && connection != nullptr)
        *object = static_cast<Vst::IConnectionPoint*> (this);
    else if (is (Vst::IProcessContextRequirements::iid) && contextRequirements != nullptr)
        *object = static_cast<Vst::IProcessContextRequirements*> (this);
    else
        // The framework's private interfaces, by which its controller finds its component.
        return component->queryInterface (queried, object);

    addRef();
    return kResultOk;
}

uint32 PLUGIN_API ProcessGuard::addRef() { return ++references; }

uint32 PLUGIN_API ProcessGuard::release()
{
    const auto remaining = --references;

    if (remaining == 0)
        delete this;

    return remaining;
}

tresult PLUGIN_API ProcessGuard::initialize (FUnknown* context)
{
    const FrameworkCall call (frameworkCalls);
    const auto result = answering ([&] { return component->initialize (context); });
    readArrangement();
    return result;
}

tresult PLUGIN_API ProcessGuard::terminate()
{
    const FrameworkCall call (frameworkCalls);
    active = false;
    setUpLength = 0;
    return component->terminate();
}

tresult PLUGIN_API ProcessGuard::getControllerClassId (TUID classId) { return component->getControllerClassId (classId); }
tresult PLUGIN_API ProcessGuard::setIoMode (Vst::IoMode mode) { return component->setIoMode (mode); }
int32 PLUGIN_API ProcessGuard::getBusCount (Vst::MediaType type, Vst::BusDirection dir) { return component->getBusCount (type, dir); }

tresult PLUGIN_API ProcessGuard::getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus)
{
    return component->getBusInfo (type, dir, index, bus);
}

tresult PLUGIN_API ProcessGuard::getRoutingInfo (Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo)
{
    return component->getRoutingInfo (inInfo, outInfo);
}

tresult PLUGIN_API ProcessGuard::activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state)
{
    const FrameworkCall call (frameworkCalls);
    const auto result = answering ([&] { return component->activateBus (type, dir, index, state); });

    if (result == kResultTrue && type == Vst::kAudio && index == 0)
        (dir == Vst::kInput ? inputActive : outputActive) = state != 0;

    readArrangement();
    return result;
}

tresult PLUGIN_API ProcessGuard::setActive (TBool state)
{
    const FrameworkCall call (frameworkCalls);
    // Activating prepares the plug-in; where it cannot be had, it stays inactive.
    const auto result = answering ([&] { return component->setActive (state); });

    if (result == kResultOk)
        active = state != 0;

    return result;
}

tresult PLUGIN_API ProcessGuard::setState (IBStream* state)
{
    if (state == nullptr)
        return component->setState (state);

    return answering ([&]
    {
        // The framework restores from its own copy of the values, which must first hold the host's.
        if (frameworkCallDepth == 0)
            entry.control.syncHostValues();

        const auto bytes = contentsOf (*state);
        const FrameworkCall call (frameworkCalls);
        const auto result = component->setState (state);

        if (result == kResultOk || result == kResultTrue)
            entry.control.adoptFrameworkState (bytes.data(), static_cast<int> (bytes.size()));

        return result;
    });
}

tresult PLUGIN_API ProcessGuard::getState (IBStream* state)
{
    return answering ([&]
    {
        // The framework saves its own copy of the values, which must first hold the host's.
        if (frameworkCallDepth == 0)
            entry.control.syncHostValues();

        const FrameworkCall call (frameworkCalls);
        return component->getState (state);
    });
}

tresult PLUGIN_API ProcessGuard::setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                                     Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns < 0 || numOuts < 0 || (numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
        return kInvalidArgument;

    const FrameworkCall call (frameworkCalls);
    const auto result = answering ([&] { return processor->setBusArrangements (inputs, numIns, outputs, numOuts); });
    // Refused, the framework may still have moved to the nearest layout it supports.
    readArrangement();
    return result;
}

tresult PLUGIN_API ProcessGuard::getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arrangement)
{
    return processor->getBusArrangement (dir, index, arrangement);
}

tresult PLUGIN_API ProcessGuard::canProcessSampleSize (int32 symbolicSampleSize) { return processor->canProcessSampleSize (symbolicSampleSize); }
uint32 PLUGIN_API ProcessGuard::getLatencySamples() { return processor->getLatencySamples(); }

tresult PLUGIN_API ProcessGuard::setupProcessing (Vst::ProcessSetup& setup)
{
    if (setup.maxSamplesPerBlock <= 0)
        return kInvalidArgument;

    // The framework sizes buffers by the announced length that it never uses: we process.
    auto forwarded = setup;
    forwarded.maxSamplesPerBlock = std::min (setup.maxSamplesPerBlock, maxSetUpLength);
    const FrameworkCall call (frameworkCalls);
    const auto result = answering ([&] { return processor->setupProcessing (forwarded); });

    if (result == kResultOk)
    {
        setUpSampleSize = setup.symbolicSampleSize;
        setUpLength = forwarded.maxSamplesPerBlock;
    }

    return result;
}

tresult PLUGIN_API ProcessGuard::setProcessing (TBool state)
{
    // Hosts may call this on the processing thread, which must not wait for the lock; the
    // framework only resets the processor here, which does nothing.
    return processor->setProcessing (state);
}
uint32 PLUGIN_API ProcessGuard::getTailSamples() { return processor->getTailSamples(); }

bool ProcessGuard::busesReadable (const Vst::ProcessData& data) noexcept
{
    if (data.numInputs < 0 || data.numOutputs < 0 || (data.numInputs > 0 && data.inputs == nullptr)
        || (data.numOutputs > 0 && data.outputs == nullptr))
        return false;

    // The plug-in has one bus each way: a host that claims more is read no further than this.
    const auto channelsValid = [] (const Vst::AudioBusBuffers* buses, int32 count)
    {
        for (int32 b = 0; b < std::min (count, maxBusesRead); ++b)
            if (buses[b].numChannels < 0)
                return false;

        return true;
    };

    return channelsValid (data.inputs, data.numInputs) && channelsValid (data.outputs, data.numOutputs);
}

void ProcessGuard::silenceOutputs (Vst::ProcessData& data, int32 numSamples) noexcept
{
    const auto bytes = static_cast<size_t> (numSamples)
                     * (data.symbolicSampleSize == Vst::kSample64 ? sizeof (Vst::Sample64) : sizeof (Vst::Sample32));

    for (int32 b = 0; b < std::min (data.numOutputs, maxBusesRead); ++b)
    {
        auto& bus = data.outputs[b];

        if (bus.channelBuffers32 == nullptr)
            continue;

        for (int32 c = 0; c < bus.numChannels; ++c)
            if (bus.channelBuffers32[c] != nullptr)
                std::memset (bus.channelBuffers32[c], 0, bytes);
    }
}

ProcessGuard::Buses ProcessGuard::busesOf (Vst::AudioBusBuffers* buses, int32 count, int32 layoutChannels, bool hostActive) noexcept
{
    // As the framework reads them: the buses up to the first without channel arrays count,
    // more of them than the plug-in has is a layout it did not agree to, and a bus the
    // host activated must have the agreed channels, every one of them there.
    int32 given = 0;

    while (given < count && ! (buses[given].channelBuffers32 == nullptr && buses[given].numChannels > 0))
        ++given;

    if (given > 1)
        return { false, nullptr };

    if (given == 0 || ! hostActive)
        return { ! (given == 0 && hostActive), nullptr };

    const auto& bus = buses[0];

    if (bus.numChannels != layoutChannels || std::any_of (bus.channelBuffers32, bus.channelBuffers32 + bus.numChannels, [] (auto* c) { return c == nullptr; }))
        return { false, nullptr };

    return { true, bus.channelBuffers32 };
}

Transport ProcessGuard::transportOf (const Vst::ProcessContext* context) noexcept
{
    Transport transport;

    if (context != nullptr)
    {
        transport.tempoKnown = (context->state & Vst::ProcessContext::kTempoValid) != 0;
        transport.bpm = context->tempo;
        transport.playing = (context->state & Vst::ProcessContext::kPlaying) != 0;
    }

    return transport;
}

ProcessGuard::Layout ProcessGuard::currentLayout() const noexcept
{
    return { inputChannels.load (std::memory_order_relaxed), outputChannels.load (std::memory_order_relaxed),
             inputActive.load (std::memory_order_relaxed), outputActive.load (std::memory_order_relaxed) };
}

tresult PLUGIN_API ProcessGuard::process (Vst::ProcessData& data)
{
    // The host's numbers are read once: a block's length may not change while it is used.
    const auto numSamples = data.numSamples;
    const auto readable = numSamples >= 0 && busesReadable (data);

    // Hosts may process on a thread of their choice and flush parameters from another, but
    // never two blocks at once; each list of events goes from one thread to the next through
    // its flag.
    const auto use = [&] (auto& events)
    {
        if (events.inUse.exchange (true, std::memory_order_acquire))
            return processAlongside (data, numSamples, readable);

        const auto result = processBlock (data, numSamples, readable, events.list);
        events.inUse.store (false, std::memory_order_release);
        return result;
    };

    return numSamples == 0 ? use (flushEvents) : use (blockEvents);
}

template <typename EventList>
tresult ProcessGuard::processBlock (Vst::ProcessData& data, int32 numSamples, bool readable, EventList& events) noexcept
{
    events.clear();

    // A flush without the host's transport says nothing of it.
    if (numSamples != 0 || data.processContext != nullptr)
        events.add (BlockEvent::transportAt (0, transportOf (data.processContext)));

    if (data.inputParameterChanges != nullptr)
        AutomationPoints::read (data.inputParameterChanges, std::max<int32> (numSamples, 0), entry.audio, events);

    AudioBlock block;
    block.readable = false;

    // What cannot be read as audio is refused: the points still land, at the block's start.
    if (! readable)
    {
        entry.audio.process (block, events.list());
        return kInvalidArgument;
    }

    // No audio: the host flushes parameter changes, which it may do at any time.
    if (numSamples == 0)
    {
        entry.audio.process (block, events.list());
        return kResultTrue;
    }

    if (setUpLength.load (std::memory_order_relaxed) == 0 || ! active.load (std::memory_order_relaxed))
    {
        entry.audio.process (block, events.list());
        silenceOutputs (data, numSamples);
        return kResultFalse;
    }

    if (data.symbolicSampleSize != setUpSampleSize.load (std::memory_order_relaxed) || data.symbolicSampleSize != Vst::kSample32)
    {
        entry.audio.process (block, events.list());
        silenceOutputs (data, numSamples);
        return kInvalidArgument;
    }

    // An input the host does not give is silence, an output it does not take is dropped.
    const auto layout = currentLayout();
    const auto channels = std::clamp (std::max (layout.inputChannels, layout.outputChannels), 1, 2);
    const auto in = busesOf (data.inputs, data.numInputs, layout.inputChannels, layout.inputActive);
    const auto out = busesOf (data.outputs, data.numOutputs, layout.outputChannels, layout.outputActive);

    const float* inputs[2] = {};
    float* outputs[2] = {};

    for (int c = 0; c < channels; ++c)
    {
        inputs[c] = in.valid && in.channels != nullptr && c < layout.inputChannels ? in.channels[c] : nullptr;
        outputs[c] = out.valid && out.channels != nullptr && c < layout.outputChannels ? out.channels[c] : nullptr;
    }

    block.readable = true;
    block.inputs = inputs;
    block.outputs = outputs;
    block.channels = channels;
    block.numSamples = numSamples;

    // Refused while another thread prepares the plug-in, against the host's contract: the
    // block is silent rather than waiting for it. A layout the plug-in did not agree to is
    // heard as silence too.
    if (! entry.audio.process (block, events.list()) || ! out.valid)
        silenceOutputs (data, numSamples);

    return kResultTrue;
}

tresult ProcessGuard::processAlongside (Vst::ProcessData& data, int32 numSamples, bool readable) noexcept
{
    // No room to keep every point: each parameter's last word lands, outside any block.
    BlockEvents<0, AutomationPoints::maxQueues> lastWords;
    AutomationPoints::read (data.inputParameterChanges, std::max<int32> (numSamples, 0), entry.audio, lastWords);
    entry.audio.process (AudioBlock { false }, lastWords.list());

    if (! readable)
        return kInvalidArgument;

    if (numSamples == 0)
        return kResultTrue;

    silenceOutputs (data, numSamples);
    return kResultFalse;
}

void ProcessGuard::readArrangement()
{
    Vst::SpeakerArrangement arrangement = 0;

    if (processor->getBusArrangement (Vst::kInput, 0, arrangement) == kResultTrue)
        inputChannels = channelCountOf (arrangement);

    if (processor->getBusArrangement (Vst::kOutput, 0, arrangement) == kResultTrue)
        outputChannels = channelCountOf (arrangement);
}

void ProcessGuard::deliver (const HostSync::Value* values, int count, bool playing)
{
    const FrameworkCall call (frameworkCalls);
    delivered.clear();

    for (int i = 0; i < count; ++i)
        delivered.add (entry.audio.vst3ParameterId (values[i].parameter), values[i].normalised);

    // A block without audio, as a host flushes parameters: the framework sets them as a
    // host's values, and learns whether the transport plays, while which it leaves the
    // values a host's controller is sent to the host's automation.
    Vst::ProcessContext context {};
    context.state = playing ? Vst::ProcessContext::kPlaying : 0;
    Vst::ProcessData flush;
    flush.symbolicSampleSize = setUpSampleSize.load();
    flush.numSamples = 0;
    flush.inputParameterChanges = &delivered;
    flush.processContext = &context;
    processor->process (flush);
}

int32 PLUGIN_API ProcessGuard::getUnitCount() { return units->getUnitCount(); }
tresult PLUGIN_API ProcessGuard::getUnitInfo (int32 unitIndex, Vst::UnitInfo& info) { return units->getUnitInfo (unitIndex, info); }
int32 PLUGIN_API ProcessGuard::getProgramListCount() { return units->getProgramListCount(); }

tresult PLUGIN_API ProcessGuard::getProgramListInfo (int32 listIndex, Vst::ProgramListInfo& info)
{
    return units->getProgramListInfo (listIndex, info);
}

tresult PLUGIN_API ProcessGuard::getProgramName (Vst::ProgramListID listId, int32 programIndex, Vst::String128 name)
{
    return units->getProgramName (listId, programIndex, name);
}

tresult PLUGIN_API ProcessGuard::getProgramInfo (Vst::ProgramListID listId, int32 programIndex, Vst::CString attributeId,
                                                 Vst::String128 attributeValue)
{
    return units->getProgramInfo (listId, programIndex, attributeId, attributeValue);
}

tresult PLUGIN_API ProcessGuard::hasProgramPitchNames (Vst::ProgramListID listId, int32 programIndex)
{
    return units->hasProgramPitchNames (listId, programIndex);
}

tresult PLUGIN_API ProcessGuard::getProgramPitchName (Vst::ProgramListID listId, int32 programIndex, int16 midiPitch, Vst::String128 name)
{
    return units->getProgramPitchName (listId, programIndex, midiPitch, name);
}

Vst::UnitID PLUGIN_API ProcessGuard::getSelectedUnit() { return units->getSelectedUnit(); }
tresult PLUGIN_API ProcessGuard::selectUnit (Vst::UnitID unitId) { return units->selectUnit (unitId); }

tresult PLUGIN_API ProcessGuard::getUnitByBus (Vst::MediaType type, Vst::BusDirection dir, int32 busIndex, int32 channel, Vst::UnitID& unitId)
{
    return units->getUnitByBus (type, dir, busIndex, channel, unitId);
}

tresult PLUGIN_API ProcessGuard::setUnitProgramData (int32 listOrUnitId, int32 programIndex, IBStream* data)
{
    return units->setUnitProgramData (listOrUnitId, programIndex, data);
}

// The framework's component keeps its controller from these, which a delivery reaches: no
// delivery runs while they change it. Not under the framework calls' lock, which a delivery
// takes on the message thread while the framework may wait for that thread in here.
tresult PLUGIN_API ProcessGuard::connect (Vst::IConnectionPoint* other)
{
    entry.control.setHostSync (nullptr);
    const auto result = connection->connect (other);
    entry.control.setHostSync (this);
    return result;
}

tresult PLUGIN_API ProcessGuard::disconnect (Vst::IConnectionPoint* other)
{
    entry.control.setHostSync (nullptr);
    const auto result = connection->disconnect (other);
    entry.control.setHostSync (this);
    return result;
}

tresult PLUGIN_API ProcessGuard::notify (Vst::IMessage* message) { return connection->notify (message); }

uint32 PLUGIN_API ProcessGuard::getProcessContextRequirements() { return contextRequirements->getProcessContextRequirements(); }

} // namespace vesmire::vst3

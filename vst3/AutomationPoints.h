#pragma once

#include "processor/AudioEntry.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <array>

namespace vesmire::vst3
{

/** A host's parameter changes for one block, walked in time order, so that every point
    reaches the audio path at its own sample.

    A point's place is its offset held to the block: one before the block's start counts at
    its first sample, one beyond its end at its last. A queue in time order gives its points
    in its order. One out of order gives them sorted by place, the later of two at one place
    last, so the value it ends on at each place is the one its host wrote last; past
    maxSortedPoints of those in a block, such a queue gives only its latest point. Queues for
    numbers the plug-in does not know are passed over, as are those beyond maxQueues.

    Nothing is copied from the host's queues and nothing allocated. */
class AutomationPoints
{
public:
    static constexpr int maxQueues = 64;
    static constexpr int maxSortedPoints = 4096;

    /** Takes the changes (which may be null) for a block of blockLength samples; a block of
        none, as a host flushes parameters, has every point at its start. */
    void take (Steinberg::Vst::IParameterChanges* changes, Steinberg::int32 blockLength, const AudioEntry& entry) noexcept;

    /** Whether points are left to apply. */
    bool pending() const noexcept;

    /** The place of the earliest point not yet applied. */
    Steinberg::int32 nextPlace() const noexcept { return next; }

    /** Sets every point at nextPlace() on the entry, in order, and moves on. */
    void applyNext (AudioEntry& entry) noexcept;

private:
    // In which order a queue's points are read: the host's, the host's indices sorted into
    // sortedPoints from sortedStart, or only the latest point.
    enum class Order
    {
        host,
        sorted,
        latestOnly
    };

    struct Queue
    {
        Steinberg::Vst::IParamValueQueue* host;
        int parameter;
        Steinberg::int32 points;
        Order order;
        int sortedStart;
        Steinberg::int32 latest;
        // The point up next, by its rank in the order; the queue is done once count reaches points.
        Steinberg::int32 count;
        Steinberg::int32 place;
        Steinberg::Vst::ParamValue value;
    };

    Steinberg::int32 placeOf (Steinberg::int32 offset) const noexcept;
    bool readPoint (const Queue&, Steinberg::int32 index, Steinberg::int32& place, Steinberg::Vst::ParamValue& value) const noexcept;
    void sortInto (Queue&) noexcept;
    void advance (Queue&) noexcept;
    void findNext() noexcept;

    std::array<Queue, maxQueues> queues {};
    int queueCount = 0;
    Steinberg::int32 blockLength = 0;
    Steinberg::int32 next = 0;
    std::array<Steinberg::int32, maxSortedPoints> sortedPoints {};
    int sortedUsed = 0;
};

} // namespace vesmire::vst3

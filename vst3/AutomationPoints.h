#pragma once

#include "processor/AudioEntry.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <algorithm>

namespace vesmire::vst3
{

/** Reads a host's parameter changes for one block into the block's events, which the audio
    path then walks in time order, so that every point reaches the sound at its own sample.

    A point's place is its offset held to the block: one before the block's start counts at
    its first sample, one beyond its end at its last; a block of none, as a host flushes
    parameters, has every point at its start. Points out of time order are put in order;
    of two at one place, the one the host gave later comes later.

    Nothing the host says is trusted beyond what it can be held to, and the work per block
    is bounded: at most maxQueues queues for numbers the plug-in knows (others are passed
    over), at most maxPointsPerQueue points of each, and a queue ends at the first point the
    host will not give; at most maxQueuesLookedAt queues are looked at in all. Where a queue
    has more points than are read, or than the events hold, the host's last word for it still
    lands: its latest point. Nothing allocated. */
namespace AutomationPoints
{
inline constexpr int maxQueues = 64;
inline constexpr int maxQueuesLookedAt = 1024;
inline constexpr int maxPointsPerQueue = 1024;

template <int ordinary, int kept>
void read (Steinberg::Vst::IParameterChanges* changes, Steinberg::int32 blockLength, const AudioEntry& entry,
           BlockEvents<ordinary, kept>& events) noexcept
{
    static_assert (kept >= maxQueues, "room for each queue's last word");
    using Steinberg::int32;

    if (changes == nullptr)
        return;

    const auto lastPlace = std::max<int32> (0, blockLength - 1);
    const auto hostQueues = std::min (changes->getParameterCount(), maxQueuesLookedAt);

    for (int32 i = 0, taken = 0; i < hostQueues && taken < maxQueues; ++i)
    {
        auto* queue = changes->getParameterData (i);

        if (queue == nullptr)
            continue;

        const auto parameter = entry.findVst3Parameter (queue->getParameterId());

        if (parameter < 0)
            continue;

        ++taken;

        // The point that ends up applied last: the latest place, and there the host's last.
        struct
        {
            bool found = false;
            int32 place = 0;
            Steinberg::Vst::ParamValue value = 0.0;
            bool stored = false;
        } last;

        const auto take = [&] (int32 index)
        {
            int32 offset = 0;
            Steinberg::Vst::ParamValue value = 0.0;

            if (queue->getPoint (index, offset, value) != Steinberg::kResultOk)
                return false;

            const auto place = std::clamp (offset, 0, lastPlace);
            const auto stored = events.add (BlockEvent::valueAt (place, parameter, value, BlockEvent::Kind::normalisedValue));

            if (! last.found || place >= last.place)
                last = { true, place, value, stored };

            return true;
        };

        const auto points = queue->getPointCount();
        const auto toRead = std::clamp<int32> (points, 0, maxPointsPerQueue);
        int32 index = 0;

        while (index < toRead && take (index))
            ++index;

        if (index == toRead && points > toRead)
            take (points - 1);

        if (last.found && ! last.stored)
            events.addFinal (BlockEvent::valueAt (last.place, parameter, last.value, BlockEvent::Kind::normalisedValue));
    }

    events.sort();
}
} // namespace AutomationPoints

} // namespace vesmire::vst3

#include "AutomationPoints.h"

#include <algorithm>
#include <limits>

using namespace Steinberg;

namespace vesmire::vst3
{

int32 AutomationPoints::placeOf (int32 offset) const noexcept { return std::clamp (offset, 0, std::max (0, blockLength - 1)); }

bool AutomationPoints::readPoint (const Queue& queue, int32 index, int32& place, Vst::ParamValue& value) const noexcept
{
    int32 offset = 0;

    if (queue.host->getPoint (index, offset, value) != kResultOk)
        return false;

    place = placeOf (offset);
    return true;
}

void AutomationPoints::take (Vst::IParameterChanges* changes, int32 length, const AudioEntry& entry) noexcept
{
    blockLength = length;
    queueCount = 0;
    sortedUsed = 0;

    const auto hostQueues = changes != nullptr ? changes->getParameterCount() : 0;

    for (int32 i = 0; i < hostQueues && queueCount < maxQueues; ++i)
    {
        auto* host = changes->getParameterData (i);

        if (host == nullptr)
            continue;

        const auto parameter = entry.findVst3Parameter (host->getParameterId());

        if (parameter < 0)
            continue;

        auto& queue = queues[(size_t) queueCount++];
        queue = { host, parameter, std::max<int32> (0, host->getPointCount()), Order::host, 0, 0, -1, 0, 0.0 };

        int32 previous = std::numeric_limits<int32>::min();

        for (int32 p = 0; p < queue.points; ++p)
        {
            int32 offset = 0;
            Vst::ParamValue value = 0.0;

            if (host->getPoint (p, offset, value) != kResultOk)
                continue;

            if (offset < previous)
            {
                sortInto (queue);
                break;
            }

            previous = offset;
        }

        advance (queue);
    }

    findNext();
}

void AutomationPoints::sortInto (Queue& queue) noexcept
{
    if (sortedUsed + queue.points <= maxSortedPoints)
    {
        auto* first = sortedPoints.data() + sortedUsed;
        auto* last = first + queue.points;
        queue.order = Order::sorted;
        queue.sortedStart = sortedUsed;
        sortedUsed += queue.points;

        for (int32 p = 0; p < queue.points; ++p)
            first[p] = p;

        // A point the host cannot read sorts last, where reading it fails again and it is passed over.
        const auto placeAt = [this, &queue] (int32 index)
        {
            int32 place = 0;
            Vst::ParamValue value = 0.0;
            return readPoint (queue, index, place, value) ? place : std::numeric_limits<int32>::max();
        };

        // Sorted in place: of two points at one place, the one the host wrote later stays later.
        std::sort (first, last, [&] (int32 a, int32 b)
                   {
                       const auto placeA = placeAt (a), placeB = placeAt (b);
                       return placeA < placeB || (placeA == placeB && a < b);
                   });
        return;
    }

    // No room to sort: the point the host meant last, the latest one, stands for the queue.
    queue.order = Order::latestOnly;
    int32 latestPlace = -1;

    for (int32 p = 0; p < queue.points; ++p)
    {
        int32 place = 0;
        Vst::ParamValue value = 0.0;

        if (readPoint (queue, p, place, value) && place >= latestPlace)
        {
            queue.latest = p;
            latestPlace = place;
        }
    }

    if (latestPlace < 0)
        queue.points = 0;
}

void AutomationPoints::advance (Queue& queue) noexcept
{
    const auto total = queue.order == Order::latestOnly ? std::min<int32> (queue.points, 1) : queue.points;

    while (++queue.count < total)
    {
        const auto index = queue.order == Order::host     ? queue.count
                         : queue.order == Order::sorted ? sortedPoints[(size_t) (queue.sortedStart + queue.count)]
                                                          : queue.latest;

        if (readPoint (queue, index, queue.place, queue.value))
            return;
    }

    queue.count = total;
    queue.points = total;
}

bool AutomationPoints::pending() const noexcept
{
    for (int i = 0; i < queueCount; ++i)
        if (queues[(size_t) i].count < queues[(size_t) i].points)
            return true;

    return false;
}

void AutomationPoints::findNext() noexcept
{
    next = std::numeric_limits<int32>::max();

    for (int i = 0; i < queueCount; ++i)
        if (const auto& queue = queues[(size_t) i]; queue.count < queue.points)
            next = std::min (next, queue.place);
}

void AutomationPoints::applyNext (AudioEntry& entry) noexcept
{
    const auto place = next;

    for (int i = 0; i < queueCount; ++i)
    {
        auto& queue = queues[(size_t) i];

        while (queue.count < queue.points && queue.place == place)
        {
            entry.setHostValue (queue.parameter, queue.value);
            advance (queue);
        }
    }

    findNext();
}

} // namespace vesmire::vst3

/*
 * Holds a block's parameter automation in memory and serves it through the SDK's interfaces. The
 * caller asks ParameterChanges for a parameter's queue, adds points to it, and passes the set on
 * to processing, which reads it back by index. The set owns its queues, so the pointers it hands
 * out are borrowed.
 */
#pragma once

#include "Vst3HostContext.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <utility>
#include <vector>

namespace vesmire::test
{

/** One parameter's automation points within a block, as a host hands them over. */
class ParamValueQueue : public RefCounted<Steinberg::Vst::IParamValueQueue>
{
public:
    explicit ParamValueQueue (Steinberg::Vst::ParamID parameter) : id (parameter) {}

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32> (points.size()); }

    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset, Steinberg::Vst::ParamValue& value) override
    {
        // An index out of range leaves both output arguments untouched.
        if (index < 0 || index >= getPointCount())
            return Steinberg::kInvalidArgument;

        sampleOffset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value, Steinberg::int32& index) override
    {
        // The index is taken before the append, so it names the new point: with two points stored
        // it is 2. Points stay in call order and are not sorted by offset, so the caller adds them
        // in the order they should be read.
        index = getPointCount();
        points.emplace_back (sampleOffset, value);
        return Steinberg::kResultOk;
    }

private:
    Steinberg::Vst::ParamID id;
    std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;
};

/** The set of queues for one block. */
class ParameterChanges : public RefCounted<Steinberg::Vst::IParameterChanges>
{
public:
    ~ParameterChanges() override
    {
        // Gives up the reference that the set has held on each queue since creating it.
        for (auto* queue : queues)
            queue->release();
    }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32> (queues.size()); }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[(size_t) index] : nullptr;
    }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, Steinberg::int32& index) override
    {
        // Keeps one queue per parameter. Adding IDs 7, 9 and 7 gives indices 0, 1 and 0, and the
        // third call returns the first queue with its points intact.
        for (size_t i = 0; i < queues.size(); ++i)
        {
            if (queues[i]->getParameterId() == id)
            {
                index = static_cast<Steinberg::int32> (i);
                return queues[i];
            }
        }

        index = getParameterCount();
        queues.push_back (new ParamValueQueue (id));
        return queues.back();
    }

private:
    std::vector<ParamValueQueue*> queues;
};

} // namespace vesmire::test

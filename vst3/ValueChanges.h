#pragma once

#include "processor/AudioEntry.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <array>

namespace vesmire::vst3
{

/** A few parameters' values, one point each at the start of a block, as a host hands
    parameter changes over: what the framework is given when it hears of values the host
    set on the processing thread. Nothing allocated; not counted. */
class ValueChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    /** Keeps at most EntryParameters::count values; the ones beyond are dropped. */
    void add (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) noexcept;
    void clear() noexcept { count = 0; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return count; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, Steinberg::int32& index) override;

private:
    class OnePoint final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        Steinberg::Vst::ParamID id = 0;
        Steinberg::Vst::ParamValue value = 0.0;

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** object) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset, Steinberg::Vst::ParamValue& pointValue) override;
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32& index) override;
    };

    std::array<OnePoint, EntryParameters::count> queues;
    Steinberg::int32 count = 0;
};

} // namespace vesmire::vst3

/*
 * Values put in with add() are read back through the VST 3 parameter-change interfaces: the list
 * hands out pointers into its own array, and each queue there answers with its single point. After
 * clear(), add() overwrites the same entries, so a reader must be done with its pointers before
 * the list is refilled.
 */
#include "ValueChanges.h"

using namespace Steinberg;

namespace vesmire::vst3
{

namespace
{
template <typename Interface>
tresult answerFor (Interface* self, const TUID queried, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;

    // Succeeds without addRef(), which for both classes using this returns a constant and counts
    // nothing.
    if (FUnknownPrivate::iidEqual (queried, FUnknown::iid) || FUnknownPrivate::iidEqual (queried, Interface::iid))
    {
        *object = self;
        return kResultOk;
    }

    *object = nullptr;
    return kNoInterface;
}
} // namespace

void ValueChanges::add (Vst::ParamID id, Vst::ParamValue value) noexcept
{
    if (count >= static_cast<int32> (queues.size()))
        return;

    // An id added twice takes two entries; the later value does not replace the earlier.
    auto& queue = queues[(size_t) count++];
    queue.id = id;
    queue.value = value;
}

tresult PLUGIN_API ValueChanges::queryInterface (const TUID queried, void** object)
{
    return answerFor<Vst::IParameterChanges> (this, queried, object);
}

Vst::IParamValueQueue* PLUGIN_API ValueChanges::getParameterData (int32 index)
{
    // Bounded by count, not the array's size, since entries beyond it can hold values from before
    // clear().
    return index >= 0 && index < count ? &queues[(size_t) index] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ValueChanges::addParameterData (const Vst::ParamID&, int32& index)
{
    // Readers cannot add queues; the null return and index -1 tell them so.
    index = -1;
    return nullptr;
}

tresult PLUGIN_API ValueChanges::OnePoint::queryInterface (const TUID queried, void** object)
{
    return answerFor<Vst::IParamValueQueue> (this, queried, object);
}

tresult PLUGIN_API ValueChanges::OnePoint::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& pointValue)
{
    if (index != 0)
        return kInvalidArgument;

    sampleOffset = 0;
    pointValue = value;
    return kResultOk;
}

tresult PLUGIN_API ValueChanges::OnePoint::addPoint (int32, Vst::ParamValue, int32& index)
{
    index = -1;
    return kResultFalse;
}

} // namespace vesmire::vst3

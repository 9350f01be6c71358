#include "GuardedFactory.h"

#include "FrameworkLibrary.h"
#include "InterfacePointers.h"
#include "ProcessGuard.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <cstring>
#include <mutex>
#include <new>

using namespace Steinberg;

namespace vesmire::vst3
{

namespace
{
std::mutex sharedLock;
GuardedFactory* sharedFactory = nullptr;
} // namespace

IPluginFactory* GuardedFactory::shared()
{
    const std::lock_guard<std::mutex> lock (sharedLock);

    if (sharedFactory != nullptr && sharedFactory->tryAddRef())
        return sharedFactory;

    const auto& library = FrameworkLibrary::get();
    auto* framework = library.isLoaded() ? library.getFactory() : nullptr;

    if (framework == nullptr)
        return nullptr;

    sharedFactory = new (std::nothrow) GuardedFactory (framework);

    if (sharedFactory == nullptr)
        framework->release();

    return sharedFactory;
}

GuardedFactory::GuardedFactory (IPluginFactory* frameworkFactory)
    : framework (frameworkFactory)
    , framework2 (queryFrom<IPluginFactory2> (*frameworkFactory))
    , framework3 (queryFrom<IPluginFactory3> (*frameworkFactory))
{
}

GuardedFactory::~GuardedFactory()
{
    {
        const std::lock_guard<std::mutex> lock (sharedLock);

        if (sharedFactory == this)
            sharedFactory = nullptr;
    }

    releaseIfAny (framework3);
    releaseIfAny (framework2);
    releaseIfAny (framework);
}

tresult PLUGIN_API GuardedFactory::queryInterface (const TUID queried, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;

    *object = nullptr;

    // Only the versions of the factory interface the framework's own factory offers.
    if (FUnknownPrivate::iidEqual (queried, FUnknown::iid) || FUnknownPrivate::iidEqual (queried, IPluginFactory::iid))
        *object = static_cast<IPluginFactory*> (this);
    else if (FUnknownPrivate::iidEqual (queried, IPluginFactory2::iid) && framework2 != nullptr)
        *object = static_cast<IPluginFactory2*> (this);
    else if (FUnknownPrivate::iidEqual (queried, IPluginFactory3::iid) && framework3 != nullptr)
        *object = static_cast<IPluginFactory3*> (this);
    else
        return kNoInterface;

    addRef();
    return kResultOk;
}

uint32 PLUGIN_API GuardedFactory::addRef() { return ++references; }

bool GuardedFactory::tryAddRef() noexcept
{
    for (auto count = references.load(); count != 0;)
        if (references.compare_exchange_weak (count, count + 1))
            return true;

    return false;
}

uint32 PLUGIN_API GuardedFactory::release()
{
    const auto remaining = --references;

    if (remaining == 0)
        delete this;

    return remaining;
}

tresult PLUGIN_API GuardedFactory::getFactoryInfo (PFactoryInfo* info) { return framework->getFactoryInfo (info); }

int32 PLUGIN_API GuardedFactory::countClasses() { return framework->countClasses(); }

tresult PLUGIN_API GuardedFactory::getClassInfo (int32 index, PClassInfo* info) { return framework->getClassInfo (index, info); }

tresult PLUGIN_API GuardedFactory::getClassInfo2 (int32 index, PClassInfo2* info)
{
    return framework2 != nullptr ? framework2->getClassInfo2 (index, info) : kNotImplemented;
}

tresult PLUGIN_API GuardedFactory::getClassInfoUnicode (int32 index, PClassInfoW* info)
{
    return framework3 != nullptr ? framework3->getClassInfoUnicode (index, info) : kNotImplemented;
}

tresult PLUGIN_API GuardedFactory::setHostContext (FUnknown* context)
{
    return framework3 != nullptr ? framework3->setHostContext (context) : kNotImplemented;
}

bool GuardedFactory::isAudioComponent (FIDString cid)
{
    if (cid == nullptr)
        return false;

    const auto count = framework->countClasses();

    for (int32 i = 0; i < count; ++i)
    {
        PClassInfo info {};

        if (framework->getClassInfo (i, &info) == kResultOk && std::memcmp (info.cid, cid, sizeof (TUID)) == 0)
            return std::strncmp (info.category, kVstAudioEffectClass, sizeof (info.category)) == 0;
    }

    return false;
}

tresult PLUGIN_API GuardedFactory::createInstance (FIDString cid, FIDString wantedIid, void** object)
{
    // Making an instance allocates; where memory runs out, the host hears so rather than an exception.
    try
    {
        return createGuarded (cid, wantedIid, object);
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

tresult GuardedFactory::createGuarded (FIDString cid, FIDString wantedIid, void** object)
{
    if (! isAudioComponent (cid) || wantedIid == nullptr || object == nullptr)
        return framework->createInstance (cid, wantedIid, object);

    *object = nullptr;
    void* created = nullptr;

    if (const auto result = framework->createInstance (cid, Vst::IComponent::iid, &created); result != kResultOk || created == nullptr)
        return result != kResultOk ? result : kNoInterface;

    auto* component = static_cast<Vst::IComponent*> (created);
    auto* guard = ProcessGuard::create (*component);
    component->release();

    if (guard == nullptr)
        return kNoInterface;

    TUID wanted;
    std::memcpy (wanted, wantedIid, sizeof (TUID));
    const auto result = guard->queryInterface (wanted, object);
    guard->release();
    return result;
}

} // namespace vesmire::vst3

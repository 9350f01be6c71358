#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <atomic>

namespace vesmire::vst3
{

/** The factory hosts see: the framework's own, answering as it does, except that the
    audio component it creates is handed out behind a ProcessGuard. Everything a host
    reads from it (vendor, classes, identifiers, categories) is the framework's. */
class GuardedFactory final : public Steinberg::IPluginFactory3
{
public:
    /** As the framework's: one factory at a time, shared by every lookup and counted.
        Null when the framework's library offers none. */
    static Steinberg::IPluginFactory* shared();

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API getFactoryInfo (Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo (Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::FIDString cid, Steinberg::FIDString wantedIid, void** object) override;

    Steinberg::tresult PLUGIN_API getClassInfo2 (Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
    Steinberg::tresult PLUGIN_API getClassInfoUnicode (Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext (Steinberg::FUnknown* context) override;

private:
    /** Takes over one reference to the framework's factory. */
    explicit GuardedFactory (Steinberg::IPluginFactory* framework);
    ~GuardedFactory();

    /** Adds a reference unless the last one has gone already. */
    bool tryAddRef() noexcept;

    bool isAudioComponent (Steinberg::FIDString cid);
    Steinberg::tresult createGuarded (Steinberg::FIDString cid, Steinberg::FIDString wantedIid, void** object);

    std::atomic<Steinberg::uint32> references { 1 };
    Steinberg::IPluginFactory* framework;
    Steinberg::IPluginFactory2* framework2 = nullptr;
    Steinberg::IPluginFactory3* framework3 = nullptr;
};

} // namespace vesmire::vst3

#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <string>

namespace vesmire::test
{

/** A VST3 bundle's library, loaded and entered the way a host does it, giving
    access to its factory. Speaks only the SDK's interfaces. */
class Vst3Module
{
public:
    /** Loads the bundle at bundlePath; throws std::runtime_error with a one-line reason on failure. */
    explicit Vst3Module (const std::string& bundlePath);
    ~Vst3Module();

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    /** A new reference to the factory; the caller releases it. */
    Steinberg::IPluginFactory* getFactory() const;

    /** The library file inside the bundle for this platform. */
    static std::string libraryPathInBundle (const std::string& bundlePath);

    /** Names the library exports, for checks on its surface (empty where unsupported). */
    bool exports (const char* symbol) const;

private:
    void* handle = nullptr;
    using GetFactoryProc = Steinberg::IPluginFactory* (*)();
    GetFactoryProc getFactoryProc = nullptr;
};

} // namespace vesmire::test

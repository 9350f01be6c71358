#pragma once

#include "Vst3Module.h"

#include <cstdlib>
#include <string>

namespace vesmire::test
{

/** The bundle under test: VESMIRE_VST3_BUNDLE if set (the Windows tests point it at
    the Windows bundle), otherwise the one this build made. Loaded once per program,
    as a host loads a plug-in library once. */
inline Vst3Module& builtBundle()
{
    static Vst3Module loaded ([] {
        if (const auto* path = std::getenv ("VESMIRE_VST3_BUNDLE"); path != nullptr && *path != 0)
            return std::string (path);

        return std::string (VESMIRE_DEFAULT_VST3_BUNDLE);
    }());

    return loaded;
}

} // namespace vesmire::test

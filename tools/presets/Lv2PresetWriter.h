#pragma once

#include "PresetTable.h"

#include <string>
#include <vector>

namespace vesmire::presets
{

/** The presets as LV2 preset descriptions (Turtle), made by the built LV2 bundle itself:
    for each preset a fresh instance has its ports set, runs one block, and is asked for
    its state. Throws std::runtime_error when the bundle does not load or run. */
std::string describeLv2Presets (const std::string& bundleFolder, const std::vector<Preset>& presets);

} // namespace vesmire::presets

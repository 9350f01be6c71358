#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vesmire::presets
{

struct Preset
{
    std::string id;                                       // file-name-safe, for URIs
    std::string name;                                     // what users see, and the .vstpreset file's name
    std::vector<std::pair<std::string, double>> settings; // parameter ID, plain value
};

/** Reads the factory preset table (resources/factory-presets.json). Throws
    std::runtime_error naming the problem. */
std::vector<Preset> readPresetTable (const std::string& path);

/** The same from the table's text; source names it in messages. */
std::vector<Preset> parsePresetTable (const std::string& json, const std::string& source);

} // namespace vesmire::presets

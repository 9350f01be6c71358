#include "PresetTable.h"

#include "processor/ParameterIDs.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <stdexcept>

namespace vesmire::presets
{

namespace
{
bool isParameterId (const juce::String& id)
{
    return std::any_of (std::begin (ParameterIDs::all), std::end (ParameterIDs::all), [&] (const char* known)
                        { return id == known; });
}
} // namespace

std::vector<Preset> readPresetTable (const std::string& path)
{
    return parsePresetTable (juce::File (path).loadFileAsString().toStdString(), path);
}

std::vector<Preset> parsePresetTable (const std::string& json, const std::string& source)
{
    const auto table = juce::JSON::parse (juce::String::fromUTF8 (json.data(), (int) json.size()));
    const auto* rows = table["presets"].getArray();

    if (rows == nullptr || rows->isEmpty())
        throw std::runtime_error (source + ": no \"presets\" list");

    std::vector<Preset> presets;

    for (const auto& row : *rows)
    {
        Preset preset;
        preset.id = row["id"].toString().toStdString();
        preset.name = row["name"].toString().toStdString();

        if (preset.id.empty() || preset.name.empty() || ! juce::String (preset.id).containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789-"))
            throw std::runtime_error (source + ": every preset needs a name and an id of lower-case letters, digits and dashes");

        auto* settings = row["settings"].getDynamicObject();

        if (settings == nullptr)
            throw std::runtime_error (source + ": preset " + preset.name + " has no settings");

        for (const auto& setting : settings->getProperties())
        {
            if (! isParameterId (setting.name.toString()))
                throw std::runtime_error (source + ": preset " + preset.name + " sets unknown parameter " + setting.name.toString().toStdString());

            preset.settings.emplace_back (setting.name.toString().toStdString(), (double)setting.value);
        }

        presets.push_back (std::move (preset));
    }

    return presets;
}

} // namespace vesmire::presets

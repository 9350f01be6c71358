// vesmire-presets: makes the factory preset files from the preset table, each with
// the state the built plug-in itself gives for the preset's settings.
//   vesmire-presets TABLE --vst3 BUNDLE --vst3-out FOLDER [--lv2 BUNDLE --lv2-out FILE]

#include "Lv2PresetWriter.h"
#include "PresetTable.h"
#include "render/HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>
#include <map>
#include <stdexcept>

using namespace vesmire;

namespace
{
void writeVst3Presets (const std::string& bundle, const std::vector<presets::Preset>& table, const juce::File& folder)
{
    if (! folder.createDirectory())
        throw std::runtime_error ("cannot create " + folder.getFullPathName().toStdString());

    // Files of presets no longer in the table would otherwise stay and be shipped.
    for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
        old.deleteFile();

    for (const auto& preset : table)
    {
        render::HostedPlugin plugin (bundle, 48000.0, 512);

        for (const auto& [id, value] : preset.settings)
            plugin.set (tools::ParameterSetting::of (id, value));

        const auto data = plugin.savePreset();

        if (! folder.getChildFile (preset.name + ".vstpreset").replaceWithData (data.getData(), data.getSize()))
            throw std::runtime_error ("cannot write the preset " + preset.name);
    }
}
} // namespace

int main (int argc, char** argv)
{
    std::map<std::string, std::string> options;

    for (int i = 2; i + 1 < argc; i += 2)
        options[argv[i]] = argv[i + 1];

    if (argc < 2 || options.count ("--vst3") == 0 || options.count ("--vst3-out") == 0 || options.count ("--lv2") != options.count ("--lv2-out"))
    {
        std::fprintf (stderr, "usage: vesmire-presets TABLE --vst3 BUNDLE --vst3-out FOLDER [--lv2 BUNDLE --lv2-out FILE]\n");
        return 2;
    }

    try
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        const auto table = presets::readPresetTable (argv[1]);
        writeVst3Presets (options["--vst3"], table, juce::File (options["--vst3-out"]));

        if (options.count ("--lv2") != 0)
        {
            const auto turtle = presets::describeLv2Presets (options["--lv2"], table);

            if (! juce::File (options["--lv2-out"]).replaceWithText (turtle))
                throw std::runtime_error ("cannot write " + options["--lv2-out"]);
        }

        std::printf ("vesmire-presets: %zu presets\n", table.size());
        return 0;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "vesmire-presets: error: %s\n", e.what());
        return 1;
    }
}

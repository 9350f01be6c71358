#include "PresetFiles.h"

#include "CommandLine.h"

namespace vesmire::render
{

juce::File userPresetFolder()
{
#if JUCE_WINDOWS
    const auto root = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VST3 Presets");
#else
    const auto root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3").getChildFile ("presets");
#endif
    return root.getChildFile ("Corvane").getChildFile ("Vesmire");
}

juce::File findPreset (const std::string& nameOrFile, const juce::File& factoryFolder)
{
    const juce::String argument (nameOrFile);

    if (argument.endsWithIgnoreCase (".vstpreset"))
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argument);

        if (! file.existsAsFile())
            throw UsageError ("no preset file " + nameOrFile);

        return file;
    }

    for (const auto& folder : { factoryFolder, userPresetFolder() })
        if (const auto file = folder.getChildFile (argument + ".vstpreset"); file.existsAsFile())
            return file;

    throw UsageError ("no preset named '" + nameOrFile + "' in " + factoryFolder.getFullPathName().toStdString() + " or " + userPresetFolder().getFullPathName().toStdString());
}

} // namespace vesmire::render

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

juce::File findPreset (const std::string& nameOrFile, const juce::Array<juce::File>& folders)
{
    const juce::String argument (nameOrFile);

    if (argument.endsWithIgnoreCase (".vstpreset"))
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argument);

        if (! file.existsAsFile())
            throw UsageError ("no preset file " + nameOrFile);

        return file;
    }

    // Names are read in any case, as the tempo menu's are; where two presets' names differ
    // only in case, the one spelt as given wins, or else the first folder's.
    for (const auto& folder : folders)
        if (const auto file = folder.getChildFile (argument + ".vstpreset"); file.existsAsFile())
            return file;

    juce::StringArray searched;

    for (const auto& folder : folders)
    {
        auto files = folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset");
        files.sort();

        for (const auto& file : files)
            if (file.getFileNameWithoutExtension().equalsIgnoreCase (argument))
                return file;

        searched.add (folder.getFullPathName());
    }

    throw UsageError ("no preset named '" + nameOrFile + "' in " + searched.joinIntoString (" or ").toStdString());
}

} // namespace vesmire::render

/*
 * Decides where the plug-in bundle and the named presets are looked for. Both lookups first ask
 * whether the running program sits in the build's own folder: if so they use paths compiled in,
 * otherwise the system's VST3 locations. No state is kept between calls, so a plug-in installed in
 * the meantime is found by the next one.
 */
#include "DefaultLocations.h"

#include "CommandLine.h"
#include "PresetFiles.h"

namespace vesmire::render
{

namespace
{
bool runsFromTheBuildTree()
{
    const juce::String buildFolder (VESMIRE_BUILD_TOOLS_DIR);

    // A relative folder is turned down before juce::File sees it, since juce::File expects an
    // absolute path.
    return juce::File::isAbsolutePath (buildFolder)
        && juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory() == juce::File (buildFolder);
}

/** The folders VST3 hosts search for plug-ins, the user's own first. */
juce::Array<juce::File> installedPluginFolders()
{
#if JUCE_WINDOWS
    return { juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory).getChildFile ("Common Files").getChildFile ("VST3") };
#else
    return { juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3"),
             juce::File ("/usr/lib/vst3"),
             juce::File ("/usr/local/lib/vst3") };
#endif
}

/** Where installers put the factory presets for every user. */
juce::Array<juce::File> sharedPresetFolders()
{
#if JUCE_WINDOWS
    const juce::Array<juce::File> roots { juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getChildFile ("VST3 Presets") };
#else
    const juce::Array<juce::File> roots { juce::File ("/usr/share/vst3/presets"), juce::File ("/usr/local/share/vst3/presets") };
#endif
    juce::Array<juce::File> folders;

    for (const auto& root : roots)
        folders.add (root.getChildFile ("Corvane").getChildFile ("Vesmire"));

    return folders;
}
} // namespace

juce::File DefaultLocations::bundle()
{
    if (runsFromTheBuildTree())
        return juce::File (VESMIRE_DEFAULT_VST3_BUNDLE);

    juce::StringArray searched;

    for (const auto& folder : installedPluginFolders())
    {
        // exists() accepts a file as well as a folder, so a bundle of either form is found; the
        // first folder that holds one wins.
        if (const auto candidate = folder.getChildFile ("Vesmire.vst3"); candidate.exists())
            return candidate;

        searched.add (folder.getFullPathName());
    }

    throw RenderError ("no Vesmire.vst3 installed in " + searched.joinIntoString (", ").toStdString() + "; name one with --plugin");
}

juce::Array<juce::File> DefaultLocations::presetFolders()
{
    auto folders = runsFromTheBuildTree() ? juce::Array<juce::File> { juce::File (VESMIRE_FACTORY_PRESET_FOLDER) } : sharedPresetFolders();
    // The place at the end matters: findPreset tries exact names folder by folder, so a factory
    // preset hides a user's preset spelt the same.
    folders.add (userPresetFolder());
    return folders;
}

} // namespace vesmire::render

#pragma once

#include <juce_core/juce_core.h>

namespace vesmire::render
{

/** Where vesmire-render finds the plug-in and the presets the command line names by name
    only. Run from the build tree it uses what that build made; installed (./run.sh, the
    tarball, the Debian package) it uses what is installed, where VST3 hosts look for it. */
struct DefaultLocations
{
    /** The VST3 bundle to load when --plugin names none; throws RenderError when no
        installed one is found. */
    static juce::File bundle();

    /** The folders a --preset name is looked up in, in order: the factory presets, then
        the user's own folder. */
    static juce::Array<juce::File> presetFolders();
};

} // namespace vesmire::render

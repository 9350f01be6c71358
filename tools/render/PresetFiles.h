#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace vesmire::render
{

/** The per-user folder VST3 hosts read Vesmire's presets from: ~/.vst3/presets/Corvane/Vesmire
    on Linux, Documents\VST3 Presets\Corvane\Vesmire on Windows. */
juce::File userPresetFolder();

/** The preset a --preset argument names: a .vstpreset file as given, or a preset name in
    any case, looked up in each folder in turn. Throws UsageError when there is none. */
juce::File findPreset (const std::string& nameOrFile, const juce::Array<juce::File>& folders);

} // namespace vesmire::render

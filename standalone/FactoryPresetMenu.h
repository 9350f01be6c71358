#pragma once

#include "tools/presets/PresetTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** The factory presets as the Standalone app offers them in its Options menu: the same table
    the preset files are made from (resources/factory-presets.json), compiled into the app, so
    they are there however the app was installed or started. */
class FactoryPresetMenu
{
public:
    FactoryPresetMenu();

    /** A submenu with one item per preset, their IDs from firstItemId on. */
    juce::PopupMenu create (int firstItemId) const;

    /** Applies the preset of a menu item, as a preset file restores it: every parameter goes
        to its default, then to the preset's values. False for an ID that names no preset. */
    bool apply (int itemId, int firstItemId, juce::AudioProcessor& processor) const;

private:
    std::vector<vesmire::presets::Preset> table;
};

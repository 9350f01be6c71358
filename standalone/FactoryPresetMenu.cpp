#include "FactoryPresetMenu.h"

#include "PresetData.h"

#include <map>
#include <string>

FactoryPresetMenu::FactoryPresetMenu()
    : table (vesmire::presets::parsePresetTable (std::string (PresetData::factorypresets_json, (size_t) PresetData::factorypresets_jsonSize),
                                                 "factory-presets.json"))
{
}

juce::PopupMenu FactoryPresetMenu::create (int firstItemId) const
{
    juce::PopupMenu menu;

    for (size_t i = 0; i < table.size(); ++i)
        menu.addItem (firstItemId + (int) i, table[i].name);

    return menu;
}

bool FactoryPresetMenu::apply (int itemId, int firstItemId, juce::AudioProcessor& processor) const
{
    const auto index = itemId - firstItemId;

    if (index < 0 || index >= (int) table.size())
        return false;

    std::map<std::string, double> values (table[(size_t) index].settings.begin(), table[(size_t) index].settings.end());

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        const auto value = values.find (ranged->paramID.toStdString());
        const auto normalised = value != values.end() ? ranged->convertTo0to1 ((float) value->second) : ranged->getDefaultValue();

        ranged->beginChangeGesture();
        ranged->setValueNotifyingHost (normalised);
        ranged->endChangeGesture();
    }

    return true;
}

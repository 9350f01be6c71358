#include "VesmireStandaloneWindow.h"

namespace
{
// The framework's own items keep their numbers (1 to 4), which handleMenuResult knows.
enum MenuItem
{
    audioSettings = 1,
    saveState = 2,
    loadState = 3,
    resetState = 4,
    muteInput = 10,
    firstPreset = 100
};
} // namespace

void VesmireStandaloneWindow::buttonClicked (juce::Button*)
{
    const auto muted = (bool) pluginHolder->getMuteInputValue().getValue();

    juce::PopupMenu menu;
    menu.addItem (audioSettings, TRANS ("Audio/MIDI Settings..."));
    menu.addItem (muteInput, TRANS ("Mute audio input"), true, muted);
    menu.addSeparator();
    menu.addSubMenu ("Factory Presets", factoryPresets.create (firstPreset));
    menu.addSeparator();
    menu.addItem (saveState, TRANS ("Save current state..."));
    menu.addItem (loadState, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (resetState, TRANS ("Reset to default state"));

    menu.showMenuAsync (juce::PopupMenu::Options(), [window = juce::Component::SafePointer<VesmireStandaloneWindow> (this)] (int result) {
        if (window != nullptr && result != 0)
            window->handleOptionsResult (result);
    });
}

void VesmireStandaloneWindow::handleOptionsResult (int result)
{
    if (result == muteInput)
    {
        auto& muted = pluginHolder->getMuteInputValue();
        muted.setValue (! (bool) muted.getValue());
        return;
    }

    if (result >= firstPreset)
    {
        if (auto* processor = getAudioProcessor())
            factoryPresets.apply (result, firstPreset, *processor);

        return;
    }

    handleMenuResult (result);
}

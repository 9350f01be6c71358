#pragma once

#include "FactoryPresetMenu.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

/** The framework's Standalone window with an Options menu of our own: beside the framework's
    items it offers the factory presets and turns the audio input's mute on and off in one
    click (the input starts muted, against feedback from a microphone near the speakers). */
class VesmireStandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

private:
    // The framework's Options button calls this to show its menu.
    void buttonClicked (juce::Button*) override;
    void handleOptionsResult (int result);

    FactoryPresetMenu factoryPresets;
};

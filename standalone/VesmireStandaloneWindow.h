#pragma once

#include "FactoryPresetMenu.h"
#include "editor/FocusRing.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

/** The framework's Standalone window with an Options menu of our own: beside the framework's
    items it offers the factory presets and turns the audio input's mute on and off in one
    click (the input starts muted, against feedback from a microphone near the speakers).

    The keyboard goes round the plug-in window's controls and then the app's own buttons
    ("Options", and "Settings..." in the bar while the input is muted), each ringed as the
    plug-in window rings its controls. The focus starts in the plug-in window, on none of its
    controls, and goes back there on a click where nothing takes it (the title bar, the bar's
    text), so no control holds it unseen. */
class VesmireStandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    VesmireStandaloneWindow (const juce::String& title, juce::Colour backgroundColour, juce::PropertySet* settings, bool takeOwnershipOfSettings);
    ~VesmireStandaloneWindow() override;

    void paintOverChildren (juce::Graphics& g) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

private:
    /** A press where nothing takes the focus gives it to the plug-in window. */
    struct FocusToPluginWindow : juce::MouseListener
    {
        explicit FocusToPluginWindow (VesmireStandaloneWindow& w) : window (w) {}
        void mouseDown (const juce::MouseEvent& event) override;
        VesmireStandaloneWindow& window;
    };

    // The framework's Options button calls this to show its menu.
    void buttonClicked (juce::Button*) override;
    void handleOptionsResult (int result);
    juce::Component* pluginWindow() const;
    void ringOwnControls();

    FactoryPresetMenu factoryPresets;
    FocusRing focusRing;
    FocusToPluginWindow focusToPluginWindow { *this };
};

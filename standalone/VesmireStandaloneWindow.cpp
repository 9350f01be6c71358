#include "VesmireStandaloneWindow.h"

#include "editor/TabCycle.h"

#include <functional>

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

// Around a button, a unit outside it: the ring stays inside the title bar and the bar.
constexpr float ringOffset = 1.0f, ringCornerSize = 4.0f;
} // namespace

VesmireStandaloneWindow::VesmireStandaloneWindow (const juce::String& title, juce::Colour backgroundColour, juce::PropertySet* settings, bool takeOwnershipOfSettings)
    : juce::StandaloneFilterWindow (title, backgroundColour, settings, takeOwnershipOfSettings)
    , focusRing (*this, getLookAndFeel().findColour (juce::Slider::thumbColourId), [this] (const juce::Component& control) {
        juce::Path outline;
        outline.addRoundedRectangle (getLocalArea (&control, control.getLocalBounds()).toFloat().expanded (ringOffset), ringCornerSize);
        return outline;
    })
{
    // The window passes the focus on to the plug-in window (TabCycle's default): held by the
    // window itself, it would leave Tab nowhere to go.
    setWantsKeyboardFocus (false);
    addMouseListener (&focusToPluginWindow, true);
    ringOwnControls();
}

VesmireStandaloneWindow::~VesmireStandaloneWindow()
{
    removeMouseListener (&focusToPluginWindow);
}

void VesmireStandaloneWindow::paintOverChildren (juce::Graphics& g)
{
    juce::StandaloneFilterWindow::paintOverChildren (g);
    focusRing.paint (g);
}

std::unique_ptr<juce::ComponentTraverser> VesmireStandaloneWindow::createKeyboardFocusTraverser()
{
    return std::make_unique<TabCycle>();
}

juce::Component* VesmireStandaloneWindow::pluginWindow() const
{
    auto* processor = getAudioProcessor();
    return processor != nullptr ? processor->getActiveEditor() : nullptr;
}

void VesmireStandaloneWindow::ringOwnControls()
{
    // The framework's buttons ("Options", "Settings..." even while its bar is hidden): every
    // control outside the plug-in window, which rings its own.
    auto* editor = pluginWindow();
    std::function<void (juce::Component&)> ringWithin = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (child == editor)
                continue;

            if (child->getWantsKeyboardFocus())
                focusRing.add (*child);

            ringWithin (*child);
        }
    };

    ringWithin (*this);
}

void VesmireStandaloneWindow::FocusToPluginWindow::mouseDown (const juce::MouseEvent& event)
{
    auto* pressed = event.originalComponent;
    auto* editor = window.pluginWindow();

    // The plug-in window sees to presses inside it; a control that takes the focus keeps it.
    if (editor == nullptr || pressed == nullptr || pressed == editor || editor->isParentOf (pressed) || pressed->getWantsKeyboardFocus())
        return;

    editor->grabKeyboardFocus();
}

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

    // Resetting the state makes the window's content anew, the bar's button with it; the new
    // plug-in window takes the focus, as at the start.
    if (result == resetState)
    {
        ringOwnControls();

        if (auto* editor = pluginWindow())
            editor->grabKeyboardFocus();
    }
}

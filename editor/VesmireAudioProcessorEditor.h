#pragma once

#include "ControlGroup.h"
#include "FocusRing.h"
#include "Knob.h"
#include "OptionSwitch.h"
#include "TabCycle.h"
#include "TitledComboBox.h"
#include "VBlankStandIn.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VesmireAudioProcessor;

/** The plug-in window: five knobs, a tempo menu and two exclusive shape switches,
    each bound to one parameter by an attachment. It holds no value of its own and
    never touches the engine. Every control is reached by Tab in reading order, ringed while
    it has the focus and the keyboard is in use, and named for screen readers; the window
    itself holds the focus while no control should (when it opens, after a click on its
    background), so no control ever has it unseen. Above 100% the background comes from a
    picture drawn larger. */
class VesmireAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    VesmireAudioProcessorEditor (VesmireAudioProcessor& owner, juce::AudioProcessorValueTreeState& tree);
    ~VesmireAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void setUpKnob (Knob& knob, juce::Label& label, std::unique_ptr<SliderAttachment>& attachment,
                    const juce::String& name, const juce::String& suffix, const char* parameterId);
    juce::Path focusOutline (const juce::Component& control) const;

    juce::AudioProcessorValueTreeState& parameterTree;

    // Each attachment is declared after its control, so it lets go of the control first.
    Knob rateSlider;
    juce::Label rateLabel;
    std::unique_ptr<SliderAttachment> rateAttachment;

    Knob depthSlider;
    juce::Label depthLabel;
    std::unique_ptr<SliderAttachment> depthAttachment;

    Knob lowCutSlider;
    juce::Label lowCutLabel;
    std::unique_ptr<SliderAttachment> lowCutAttachment;

    Knob blendSlider;
    juce::Label blendLabel;
    std::unique_ptr<SliderAttachment> blendAttachment;

    Knob volumeSlider;
    juce::Label volumeLabel;
    std::unique_ptr<SliderAttachment> volumeAttachment;

    TitledComboBox tempoScaleBox;
    juce::Label tempoScaleLabel;
    std::unique_ptr<ComboBoxAttachment> tempoScaleAttachment;

    juce::Label lfoTypeLabel;
    // The two switches' parent, so a screen reader reads them as the group "LFO Type".
    ControlGroup lfoTypeGroup;
    OptionSwitch sineButton { "Sine" };
    std::unique_ptr<ButtonAttachment> sineAttachment;
    OptionSwitch triangleButton { "Triangle" };
    std::unique_ptr<ButtonAttachment> triangleAttachment;

    // After the controls, so it lets go of them first.
    FocusRing focusRing { *this, findColour (juce::Slider::thumbColourId), [this] (const juce::Component& control) { return focusOutline (control); } };

    // Repaints the window where the display reports no vertical blank (Wine).
    VBlankStandIn repaintStandIn { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VesmireAudioProcessorEditor)
};

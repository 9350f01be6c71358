#include "VesmireAudioProcessorEditor.h"

#include "../processor/ParameterIDs.h"
#include "../processor/VesmireAudioProcessor.h"
#include "engine/TempoSync.h"

#include <BinaryData.h>

namespace
{
constexpr juce::uint32 valueTextColour = 0xffa1a1b0;
constexpr int radioGroupId = 1;
constexpr int windowWidth = 450, windowHeight = 375;

struct LargerPicture
{
    float scale;
    const char* data;
    int size;
};

// At 150% and 175%, standard steps of Windows' display scale, a picture made for each; at 200%
// and at any other scale above 100% the one at twice the size, which 125% brings down as
// sharply (0.98 of 100%'s edges) as a picture of its own would.
const LargerPicture largerPictures[] = {
    { 1.5f, BinaryData::bg3_1_5x_png, BinaryData::bg3_1_5x_pngSize },
    { 1.75f, BinaryData::bg3_1_75x_png, BinaryData::bg3_1_75x_pngSize },
    { 2.0f, BinaryData::bg3_2x_png, BinaryData::bg3_2x_pngSize },
};

const LargerPicture& largerPictureFor (float scale)
{
    for (const auto& picture : largerPictures)
        if (std::abs (scale - picture.scale) < 0.01f)
            return picture;

    return largerPictures[2];
}

// The focus ring around a knob lies on its well's rim: outside the thumb (at most 57 from the
// dial's centre) and inside the value box (62.5 below it). Its centre is the dial's, rounded
// to a whole pixel so that the ring's edges fall on pixels at 100% and 200%.
constexpr float knobRingRadius = 60.0f, knobRingCentreY = 62.0f;
// Where the framework's switch starts its text, after its tick box.
constexpr float switchTextX = 26.0f, switchFontHeight = 15.0f;
} // namespace

VesmireAudioProcessorEditor::VesmireAudioProcessorEditor (VesmireAudioProcessor& owner,
                                                          juce::AudioProcessorValueTreeState& tree)
    : AudioProcessorEditor (owner)
    , parameterTree (tree)
{
    setSize (windowWidth, windowHeight);

    // The window takes the focus itself as it opens and on a click on its background, so
    // that no control has it until Tab or a click gives it one. A screen reader then reads
    // the window as the group of its controls, by the plug-in's name.
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::focusContainer);
    setTitle (owner.getName());

    // Set before any knob builds its value box, so no box ever shows an outline.
    getLookAndFeel().setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));

    setUpKnob (rateSlider, rateLabel, rateAttachment, "Rate", " Hz", ParameterIDs::modRate);
    setUpKnob (depthSlider, depthLabel, depthAttachment, "Depth", " usec", ParameterIDs::depth);
    setUpKnob (blendSlider, blendLabel, blendAttachment, "Blend", " %", ParameterIDs::blend);
    setUpKnob (lowCutSlider, lowCutLabel, lowCutAttachment, "Low Cut", " Hz", ParameterIDs::lowCut);
    setUpKnob (volumeSlider, volumeLabel, volumeAttachment, "Volume", " dB", ParameterIDs::volume);

    addAndMakeVisible (tempoScaleBox);
    tempoScaleLabel.setText ("Tempo Scale", juce::dontSendNotification);
    addAndMakeVisible (tempoScaleLabel);
    // The label's text names the menu for a screen reader, which then skips the label itself.
    tempoScaleBox.setTitle (tempoScaleLabel.getText());
    tempoScaleLabel.setAccessible (false);

    // An item's ID is the tempo scale it stands for.
    tempoScaleBox.addItem (vesmire::rateKnobName, 1);

    for (int i = 0; i < (int) std::size (vesmire::noteValues); ++i)
        tempoScaleBox.addItem (vesmire::noteValues[i].name, vesmire::firstNoteValueScale + i);

    // After the items, so its first update can select the current value's item.
    tempoScaleAttachment = std::make_unique<ComboBoxAttachment> (parameterTree, ParameterIDs::tempoScale, tempoScaleBox);

    lfoTypeLabel.setText ("LFO Type", juce::dontSendNotification);
    addAndMakeVisible (lfoTypeLabel);
    lfoTypeGroup.setTitle (lfoTypeLabel.getText());
    lfoTypeLabel.setAccessible (false);
    addAndMakeVisible (lfoTypeGroup);

    // A radio group acts among one parent's children, so each switch joins the group first.
    lfoTypeGroup.addAndMakeVisible (sineButton);
    sineButton.setRadioGroupId (radioGroupId);
    sineAttachment = std::make_unique<ButtonAttachment> (parameterTree, ParameterIDs::sine, sineButton);

    lfoTypeGroup.addAndMakeVisible (triangleButton);
    triangleButton.setRadioGroupId (radioGroupId);
    triangleAttachment = std::make_unique<ButtonAttachment> (parameterTree, ParameterIDs::triangle, triangleButton);

    for (auto* control : std::initializer_list<juce::Component*> { &rateSlider, &depthSlider, &blendSlider, &lowCutSlider, &volumeSlider,
                                                                   &tempoScaleBox, &sineButton, &triangleButton })
        focusRing.add (*control);
}

VesmireAudioProcessorEditor::~VesmireAudioProcessorEditor() = default;

void VesmireAudioProcessorEditor::setUpKnob (Knob& knob, juce::Label& label,
                                             std::unique_ptr<SliderAttachment>& attachment,
                                             const juce::String& name, const juce::String& suffix,
                                             const char* parameterId)
{
    label.setJustificationType (juce::Justification::centred);
    label.setText (name, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, findColour (juce::Slider::thumbColourId));
    // The knob carries the parameter's name for a screen reader; the label would repeat it.
    label.setAccessible (false);
    addAndMakeVisible (label);

    knob.setSliderStyle (juce::Slider::Rotary);
    knob.setTextValueSuffix (suffix);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 15);
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (valueTextColour));
    knob.setTitle (parameterTree.getParameter (parameterId)->getName (64));
    addAndMakeVisible (knob);

    attachment = std::make_unique<SliderAttachment> (parameterTree, parameterId, knob);
}

void VesmireAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));

    // Drawn above 100%, a larger picture comes down to the screen's pixels instead of the
    // window-sized one being stretched, so its edges stay as sharp as the text.
    if (const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor(); scale > 1.0f)
    {
        const auto& picture = largerPictureFor (scale);
        const auto sharp = juce::ImageCache::getFromMemory (picture.data, picture.size);
        // The picture is the window's size at its scale, rounded up to whole pixels: drawn at
        // that size, it meets the screen pixel for pixel.
        g.drawImage (sharp, { 0.0f, 0.0f, (float) sharp.getWidth() / picture.scale, (float) sharp.getHeight() / picture.scale });
        return;
    }

    const auto background = juce::ImageCache::getFromMemory (BinaryData::bg3_png, BinaryData::bg3_pngSize);
    g.drawImageAt (background, 0, 0);
}

void VesmireAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    focusRing.paint (g);
}

juce::Path VesmireAudioProcessorEditor::focusOutline (const juce::Component& control) const
{
    const auto bounds = getLocalArea (&control, control.getLocalBounds()).toFloat();
    juce::Path outline;

    if (dynamic_cast<const Knob*> (&control) != nullptr)
    {
        const auto centre = juce::Point<float> (bounds.getCentreX(), bounds.getY() + knobRingCentreY);
        outline.addEllipse (juce::Rectangle<float> (2.0f * knobRingRadius, 2.0f * knobRingRadius).withCentre (centre));
    }
    else if (const auto* button = dynamic_cast<const juce::ToggleButton*> (&control))
    {
        // Around the tick box and the text, all a switch draws: the two switches' areas overlap.
        // Whole units wide, so that the ring's edges fall on pixels.
        const auto textWidth = std::ceil (juce::Font (switchFontHeight).getStringWidthFloat (button->getButtonText()));
        outline.addRoundedRectangle (bounds.getX() + 1.0f, bounds.getY() + 3.0f, switchTextX + textWidth + 4.0f, bounds.getHeight() - 6.0f, 5.0f);
    }
    else
    {
        // Just outside the menu's box, on the black strip.
        outline.addRoundedRectangle (bounds.expanded (3.0f), 6.0f);
    }

    return outline;
}

std::unique_ptr<juce::AccessibilityHandler> VesmireAudioProcessorEditor::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}

std::unique_ptr<juce::ComponentTraverser> VesmireAudioProcessorEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<TabCycle>();
}

void VesmireAudioProcessorEditor::resized()
{
    // A host's scaling reaches the window through the framework's wrapper, which rounds the
    // scaled size up and back (at 125% it asks for 451 x 376); the window keeps its size, so
    // the host's view is exactly the scaled size with no black edge.
    if (getWidth() != windowWidth || getHeight() != windowHeight)
    {
        setSize (windowWidth, windowHeight);
        return;
    }

    rateSlider.setBounds (5, 10, 140, 140);
    rateLabel.setBounds (5, 10, 140, 125);
    depthSlider.setBounds (155, 10, 140, 140);
    depthLabel.setBounds (155, 10, 140, 125);
    blendSlider.setBounds (305, 10, 140, 140);
    blendLabel.setBounds (305, 10, 140, 125);
    lowCutSlider.setBounds (80, 150, 140, 140);
    lowCutLabel.setBounds (80, 150, 140, 125);
    volumeSlider.setBounds (230, 150, 140, 140);
    volumeLabel.setBounds (230, 150, 140, 125);
    tempoScaleBox.setBounds (130, 315, 300, 30);
    tempoScaleLabel.setBounds (0, 315, 130, 30);
    lfoTypeLabel.setBounds (0, 345, 130, 30);
    lfoTypeGroup.setBounds (130, 345, 245, 30);
    // Within the group: the window's x 130 and 225.
    sineButton.setBounds (0, 0, 150, 30);
    triangleButton.setBounds (95, 0, 150, 30);
}

#include "VesmireAudioProcessor.h"

#include "../editor/VesmireAudioProcessorEditor.h"
#include "ParameterIDs.h"

VesmireAudioProcessor::VesmireAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameterTree (*this, nullptr, "Parameters", createParameterLayout())
{
    modRateValue = parameterTree.getRawParameterValue (ParameterIDs::modRate);
    depthValue = parameterTree.getRawParameterValue (ParameterIDs::depth);
    lowCutValue = parameterTree.getRawParameterValue (ParameterIDs::lowCut);
    blendValue = parameterTree.getRawParameterValue (ParameterIDs::blend);
    volumeValue = parameterTree.getRawParameterValue (ParameterIDs::volume);
    tempoScaleValue = parameterTree.getRawParameterValue (ParameterIDs::tempoScale);
    lfoPhaseValue = parameterTree.getRawParameterValue (ParameterIDs::lfoPhase);
    antialiasFrequencyValue = parameterTree.getRawParameterValue (ParameterIDs::antialiasFrequency);
    crossoverLevelValue = parameterTree.getRawParameterValue (ParameterIDs::crossoverLevel);
    sineValue = parameterTree.getRawParameterValue (ParameterIDs::sine);
    triangleValue = parameterTree.getRawParameterValue (ParameterIDs::triangle);
}

VesmireAudioProcessor::~VesmireAudioProcessor() = default;

const juce::String VesmireAudioProcessor::getName() const { return "Vesmire"; }

void VesmireAudioProcessor::releaseResources() {}

double VesmireAudioProcessor::getTailLengthSeconds() const { return 0.0; }

bool VesmireAudioProcessor::acceptsMidi() const { return false; }

bool VesmireAudioProcessor::producesMidi() const { return false; }

bool VesmireAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VesmireAudioProcessor::createEditor()
{
    return new VesmireAudioProcessorEditor (*this, parameterTree);
}

bool VesmireAudioProcessor::hasEditor() const { return true; }

int VesmireAudioProcessor::getNumPrograms() { return 1; }

int VesmireAudioProcessor::getCurrentProgram() { return 0; }

void VesmireAudioProcessor::setCurrentProgram (int) {}

// Hosts and validators reject a program without a name.
const juce::String VesmireAudioProcessor::getProgramName (int) { return "Default"; }

void VesmireAudioProcessor::changeProgramName (int, const juce::String&) {}

bool VesmireAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VesmireAudioProcessor();
}

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ParameterChangeCounter.h"
#include "RefusedValueNotifier.h"
#include "engine/ChorusEngine.h"

#include <atomic>
#include <cstdint>
#include <optional>

/** The plug-in's audio processor: one per instance, created by the framework's
    wrapper and driven by the host. It wires the parameters to the chorus engine:
    it reads them into the engine's settings and splits each block where one moved.

    The audio thread reads parameters only through the raw value handles, one
    32-bit load each, and never takes the parameter tree's lock.
*/
class VesmireAudioProcessor : public juce::AudioProcessor
{
public:
    VesmireAudioProcessor();
    ~VesmireAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

private:
    /** The parameters' current values and the host's tempo, as the chorus takes them.
        The host is asked for its tempo only where a note value is chosen, and at most
        once per block. */
    vesmire::ChorusSettings readSettings();
    vesmire::HostTempo getHostTempo();

    vesmire::ChorusEngine engine;

public:
    juce::AudioProcessorValueTreeState parameterTree;

private:
    std::atomic<float>* modRateValue = nullptr;
    std::atomic<float>* depthValue = nullptr;
    std::atomic<float>* lowCutValue = nullptr;
    std::atomic<float>* blendValue = nullptr;
    std::atomic<float>* volumeValue = nullptr;
    std::atomic<float>* tempoScaleValue = nullptr;
    std::atomic<float>* lfoPhaseValue = nullptr;
    std::atomic<float>* antialiasFrequencyValue = nullptr;
    std::atomic<float>* crossoverLevelValue = nullptr;
    std::atomic<float>* sineValue = nullptr;
    std::atomic<float>* triangleValue = nullptr;

    // The host's tempo as seen in the current block.
    std::optional<vesmire::HostTempo> blockTempo;

    // False until prepared at a sample rate the engine supports; until then the output is silent.
    bool prepared = false;

    RefusedValueNotifier refusedValues { *this };

    // The settings are a pure function of the raw values and the block's tempo, so they
    // only need reading again when a value has moved or a new block has begun.
    ParameterChangeCounter parameterChanges { parameterTree };
    std::uint32_t changesSeen = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VesmireAudioProcessor)
};

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "../dsp/BiquadPair.h"
#include "../dsp/DelayLine.h"
#include "../dsp/WavetableLfo.h"
#include "ParameterChangeCounter.h"

#include <atomic>
#include <cstdint>

/** The plug-in's audio processor: one per instance, created by the framework's
    wrapper and driven by the host.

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

    /** Brings every engine quantity up to date with the current parameter values
        and host tempo. Runs before the first sample of each block and before any
        sample at which a parameter has moved; in between it would change nothing. */
    void updateEngineParameters();

private:
    // Engine members; construction and destruction follow this order.
    vesmire::WavetableLfo lfo { 1.5 };
    vesmire::DelayLine delayLeft { 50.0 };
    vesmire::DelayLine delayRight { 50.0 };

    vesmire::Biquad emphasisLeft { 1400.0, 0.5, 15.0 };
    vesmire::Biquad antialiasInLeft { vesmire::BiquadType::lowPass2, 16000.0, 0.85 };
    vesmire::Biquad antialiasOutLeft { vesmire::BiquadType::lowPass2, 16000.0, 0.85 };
    vesmire::Biquad dryLowPassLeft { vesmire::BiquadType::lowPass1, 110.0, 0.707 };
    vesmire::Biquad wetHighPassLeft { 195.0 };
    vesmire::Biquad crossHighPassLeft { 195.0 };
    vesmire::Biquad deemphasisLeft { 1400.0, 0.5, -15.0 };
    vesmire::Biquad lowCutLeft { 20.0 };

    vesmire::Biquad emphasisRight { 1400.0, 0.5, 15.0 };
    vesmire::Biquad antialiasInRight { vesmire::BiquadType::lowPass2, 16000.0, 0.85 };
    vesmire::Biquad antialiasOutRight { vesmire::BiquadType::lowPass2, 16000.0, 0.85 };
    vesmire::Biquad dryLowPassRight { vesmire::BiquadType::lowPass1, 110.0, 0.707 };
    vesmire::Biquad wetHighPassRight { 195.0 };
    vesmire::Biquad crossHighPassRight { 195.0 };
    vesmire::Biquad deemphasisRight { 1400.0, 0.5, -15.0 };
    vesmire::Biquad lowCutRight { 20.0 };

public:
    juce::AudioProcessorValueTreeState parameterTree;

private:
    std::atomic<float>* modRateValue = nullptr;
    std::atomic<float>* depthValue = nullptr;
    std::atomic<float>* lowCutValue = nullptr;
    std::atomic<float>* blendValue = nullptr;
    std::atomic<float>* volumeValue = nullptr;
    std::atomic<float>* tempoScaleValue = nullptr;
    // Kept for saved projects and automation; the right tap stays at a fixed 180 degrees.
    [[maybe_unused]] std::atomic<float>* lfoPhaseValue = nullptr;
    std::atomic<float>* antialiasFrequencyValue = nullptr;
    std::atomic<float>* crossoverLevelValue = nullptr;
    std::atomic<float>* sineValue = nullptr;
    std::atomic<float>* triangleValue = nullptr;

    // Engine settings, written by the refresh before the first sample uses them.
    double depthUsec = 0.0;
    double dryGain = 0.0;
    double wetGain = 0.0;
    double outputGain = 0.0;
    double crossoverGain = 0.0;
    double baseDelayMs = 7.0;

    /** The host's tempo as seen in the current block: asked at most once per block,
        and only when a note value is chosen. */
    struct HostTempo
    {
        bool asked = false;
        bool hasPlayHead = false;
        bool hasTempo = false;
        double bpm = 0.0;
    };

    enum RetunedSections : std::uint32_t
    {
        lowCutSections = 1u << 0,
        antialiasSections = 1u << 1
    };

    void updateOscillatorRate();
    const HostTempo& getHostTempo();

    struct StereoSections;
    struct Stretch;
    template <typename Visit>
    void forEachSectionPair (StereoSections&, Visit&&);
    int planStretch (StereoSections&, Stretch&, int maxCount, bool& refreshNow);
    void reloadRetunedSections (StereoSections&) noexcept;
    void runInputStage (StereoSections&, Stretch&, const float* inLeft, const float* inRight, int count) noexcept;
    void runWetStage (StereoSections&, Stretch&, int count) const noexcept;
    void runOutputStage (StereoSections&, const Stretch&, float* outLeft, float* outRight, int count) const noexcept;

    HostTempo hostTempo;

    // The refresh is a pure function of the raw values and the block's tempo, so it
    // only needs to run again when a value has moved or a new block has begun.
    ParameterChangeCounter parameterChanges { parameterTree };
    std::uint32_t changesSeen = 0;
    float volumeDesignedFrom = std::numeric_limits<float>::quiet_NaN();
    std::uint32_t retunedSections = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VesmireAudioProcessor)
};

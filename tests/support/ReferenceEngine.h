#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/Biquad.h"
#include "dsp/DelayLine.h"
#include "dsp/WavetableLfo.h"

namespace vesmire::test
{

/** The engine as plainly as it can be written: every sample refreshes every
    setting, redesigns all six tunable sections, raises ten to the volume and asks
    the play head for the tempo; every channel runs its own scalar sections.

    The shipped processor must match it bit for bit; the benchmark measures how
    much faster the shipped one is.
*/
class ReferenceEngine
{
public:
    explicit ReferenceEngine (juce::AudioProcessorValueTreeState& tree);

    void setPlayHead (juce::AudioPlayHead* newPlayHead) { playHead = newPlayHead; }
    void prepare (double sampleRate);

    /** Processes in place; ins and outs are the layout's channel counts. */
    void process (juce::AudioBuffer<float>& buffer, int ins, int outs);

private:
    void refresh();
    void refreshOscillatorRate();

    WavetableLfo lfo { 1.5 };
    DelayLine delayLeft { 50.0 };
    DelayLine delayRight { 50.0 };

    Biquad emphasisLeft { 1400.0, 0.5, 15.0 };
    Biquad antialiasInLeft { BiquadType::lowPass2, 16000.0, 0.85 };
    Biquad antialiasOutLeft { BiquadType::lowPass2, 16000.0, 0.85 };
    Biquad dryLowPassLeft { BiquadType::lowPass1, 110.0, 0.707 };
    Biquad wetHighPassLeft { 195.0 };
    Biquad crossHighPassLeft { 195.0 };
    Biquad deemphasisLeft { 1400.0, 0.5, -15.0 };
    Biquad lowCutLeft { 20.0 };

    Biquad emphasisRight { 1400.0, 0.5, 15.0 };
    Biquad antialiasInRight { BiquadType::lowPass2, 16000.0, 0.85 };
    Biquad antialiasOutRight { BiquadType::lowPass2, 16000.0, 0.85 };
    Biquad dryLowPassRight { BiquadType::lowPass1, 110.0, 0.707 };
    Biquad wetHighPassRight { 195.0 };
    Biquad crossHighPassRight { 195.0 };
    Biquad deemphasisRight { 1400.0, 0.5, -15.0 };
    Biquad lowCutRight { 20.0 };

    std::atomic<float>* modRateValue;
    std::atomic<float>* depthValue;
    std::atomic<float>* lowCutValue;
    std::atomic<float>* blendValue;
    std::atomic<float>* volumeValue;
    std::atomic<float>* tempoScaleValue;
    std::atomic<float>* antialiasFrequencyValue;
    std::atomic<float>* crossoverLevelValue;
    std::atomic<float>* sineValue;
    std::atomic<float>* triangleValue;

    double depthUsec = 0.0, dryGain = 0.0, wetGain = 0.0, outputGain = 0.0, crossoverGain = 0.0;
    double baseDelayMs = 7.0;

    juce::AudioPlayHead* playHead = nullptr;
};

} // namespace vesmire::test

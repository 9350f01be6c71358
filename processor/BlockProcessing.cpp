#include "VesmireAudioProcessor.h"

void VesmireAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // Only a broken host asks for a rate outside what the engine supports, or for one that
    // is no number at all; the chorus then stays silent until it is prepared at a real rate.
    prepared = engine.prepare (sampleRate);
}

void VesmireAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    // Never a channel the buffer does not have, whatever the layout says.
    const auto ins = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    const auto outs = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();

    for (auto channel = ins; channel < outs; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (! prepared)
    {
        buffer.clear();
        return;
    }

    if (numSamples == 0 || ins == 0)
        return;

    blockTempo.reset();

    // Mono hands the engine no right channel: it then runs the right chain on the left input.
    const auto* inLeft = buffer.getReadPointer (0);
    const auto* inRight = ins > 1 ? buffer.getReadPointer (1) : nullptr;
    auto* outLeft = buffer.getWritePointer (0);
    auto* outRight = outs > 1 ? buffer.getWritePointer (1) : nullptr;

    // A run of samples shares one set of settings; a run ends where a parameter moved,
    // so every change reaches the sound at the next sample.
    for (int start = 0; start < numSamples;)
    {
        if (start == 0 || parameterChanges.get() != changesSeen)
        {
            changesSeen = parameterChanges.get();
            engine.setSettings (readSettings());
        }

        auto end = start + 1;

        while (end < numSamples && parameterChanges.get() == changesSeen)
            ++end;

        const auto count = end - start;
        engine.process (inLeft + start, inRight != nullptr ? inRight + start : nullptr,
                        outLeft + start, outRight != nullptr ? outRight + start : nullptr, count);
        start = end;
    }
}

#pragma once

#include "processor/ParameterIDs.h"
#include "processor/VesmireAudioProcessor.h"

#include <functional>
#include <memory>
#include <optional>
#include <random>

namespace vesmire::test
{

/** Sets a parameter to a plain value the way a host does: through its normalised value. */
inline void setParameter (juce::AudioProcessor& processor, const juce::String& id, float plainValue)
{
    for (auto* parameter : processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->paramID == id)
        {
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (plainValue));
            return;
        }
    }

    throw std::invalid_argument ("no parameter " + id.toStdString());
}

inline float getParameter (VesmireAudioProcessor& processor, const char* id)
{
    return processor.parameterTree.getRawParameterValue (id)->load();
}

inline std::unique_ptr<VesmireAudioProcessor> makeProcessor (double sampleRate = 48000.0, int channels = 2)
{
    auto processor = std::make_unique<VesmireAudioProcessor>();

    if (channels == 1)
    {
        const auto mono = juce::AudioChannelSet::mono();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (mono);
        layout.outputBuses.add (mono);

        if (! processor->setBusesLayout (layout))
            throw std::runtime_error ("mono layout refused");
    }

    processor->prepareToPlay (sampleRate, 512);
    return processor;
}

/** A few seconds' worth of test material: noise plus tones, different per channel. */
inline juce::AudioBuffer<float> makeNoiseAndTones (int channels, int samples, double sampleRate, unsigned seed = 1, float level = 0.5f)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    constexpr double twoPi = 6.283185307179586;

    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < samples; ++n)
            buffer.setSample (c, n, level * (0.3f * noise (rng) + 0.4f * (float) std::sin (twoPi * (220.0 + 110.0 * c) * n / sampleRate) + 0.3f * (float) std::sin (twoPi * 3520.0 * n / sampleRate)));

    return buffer;
}

/** Renders the whole buffer in place through the processor in blocks, calling
    beforeBlock (start) ahead of each block for automation. */
inline void render (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize,
                    const std::function<void (int)>& beforeBlock = {})
{
    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        if (beforeBlock)
            beforeBlock (start);

        const auto length = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processor.processBlock (block, midi);
    }
}

inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

/** Index of the first sample that differs in any channel, or -1. */
inline int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int n = 0; n < a.getNumSamples(); ++n)
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c) + n, b.getReadPointer (c) + n, sizeof (float)) != 0)
                return n;

    return -1;
}

/** A play head whose answers a test controls, counting how often it is asked. */
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        ++queries;

        if (! givesPosition)
            return {};

        PositionInfo info;

        if (bpm.has_value())
            info.setBpm (*bpm);

        return info;
    }

    std::optional<double> bpm;
    bool givesPosition = true;
    mutable int queries = 0;
};

} // namespace vesmire::test

/*
 * Drives the plug-in processor from tests as a host would: build and prepare it, set parameters,
 * then render audio block by block. Test signals are converted to the framework's buffers on the
 * way in and back again for comparison, so the checks written for Signal serve both types. The
 * fake play head supplies tempo, or the lack of it, when a processor asks for its position.
 */
#pragma once

#include "ParameterFixtures.h"
#include "TestSignals.h"
#include "processor/ParameterIDs.h"
#include "processor/VesmireAudioProcessor.h"

#include <functional>
#include <memory>
#include <optional>

namespace vesmire::test
{

/** Sets a parameter to a plain value the way a host does: through its normalised value. */
inline void setParameter (juce::AudioProcessor& processor, const juce::String& id, float plainValue)
{
    for (auto* parameter : processor.getParameters())
    {
        // Parameters without a range or an ID fail the cast and are passed over.
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->paramID == id)
        {
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (plainValue));
            return;
        }
    }

    // An unknown ID throws, so a mistyped one can't leave a test running on unchanged settings.
    throw std::invalid_argument ("no parameter " + id.toStdString());
}

template <typename Values>
void setParameters (juce::AudioProcessor& processor, const Values& values)
{
    for (const auto& v : values)
        setParameter (processor, v.id, v.value);
}

// Reads the plain value, in the parameter's own unit, not the normalised one that setParameter
// sends.
inline float getParameter (VesmireAudioProcessor& processor, const char* id)
{
    return processor.parameterTree.getRawParameterValue (id)->load();
}

inline std::unique_ptr<VesmireAudioProcessor> makeProcessor (double sampleRate = 48000.0, int channels = 2)
{
    auto processor = std::make_unique<VesmireAudioProcessor>();

    if (channels == 1)
    {
        // The layout is changed before prepareToPlay, so that preparation already sees one channel
        // in and one out. Two channels keep the processor's own default layout.
        const auto mono = juce::AudioChannelSet::mono();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (mono);
        layout.outputBuses.add (mono);

        if (! processor->setBusesLayout (layout))
            throw std::runtime_error ("mono layout refused");
    }

    // The processor is prepared for blocks of 512 samples, whatever block size render is later
    // given.
    processor->prepareToPlay (sampleRate, 512);
    return processor;
}

inline juce::AudioBuffer<float> toBuffer (const Signal& signal)
{
    juce::AudioBuffer<float> buffer (signal.numChannels(), signal.numSamples());

    for (int c = 0; c < signal.numChannels(); ++c)
        buffer.copyFrom (c, 0, signal.channel (c), signal.numSamples());

    return buffer;
}

inline Signal toSignal (const juce::AudioBuffer<float>& buffer)
{
    Signal signal (buffer.getNumChannels(), buffer.getNumSamples());

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        std::copy_n (buffer.getReadPointer (c), buffer.getNumSamples(), signal.channel (c));

    return signal;
}

inline juce::AudioBuffer<float> makeNoiseAndTonesBuffer (int channels, int samples, double sampleRate, unsigned seed = 1, float level = 0.5f)
{
    return toBuffer (makeNoiseAndTones (channels, samples, sampleRate, seed, level));
}

/** Renders the whole buffer in place through the processor in blocks, calling
    beforeBlock (start) ahead of each block for automation. */
inline void render (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize,
                    const std::function<void (int)>& beforeBlock = {})
{
    juce::MidiBuffer midi;

    // The block size must be positive or the loop would not advance. With 1000 samples and blocks
    // of 512, it renders 512 from 0 and then 488 from 512.
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        // Runs before the block is processed, so parameters set here apply from sample start
        // onwards.
        if (beforeBlock)
            beforeBlock (start);

        const auto length = std::min (blockSize, buffer.getNumSamples() - start);
        // This buffer refers to the caller's samples at an offset and copies nothing, which is why
        // the output lands in place.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processor.processBlock (block, midi);
    }
}

// Compares bit patterns, so 0.0 and -0.0 count as different, while two NaNs with the same bits
// count as equal.
inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    return identical (toSignal (a), toSignal (b));
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    return allFinite (toSignal (buffer));
}

/** A play head whose answers a test controls, counting how often it is asked. */
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        ++queries;

        // Called before the answer is put together, so a callback that changes bpm or
        // givesPosition affects this same query.
        if (whenAsked)
            whenAsked();

        // No position at all is a different answer from a position without a tempo, which is what
        // an empty bpm gives.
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
    std::function<void()> whenAsked;
};

} // namespace vesmire::test

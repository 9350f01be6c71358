#include "VesmireAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

void VesmireAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // A block in progress on another thread (a host that reconfigures while it processes)
    // ends first, and none starts until the engine is ready again. Only this side waits.
    for (auto state = audioState.load (std::memory_order_acquire);;)
    {
        if (state == processing || state == preparing)
        {
            std::this_thread::yield();
            state = audioState.load (std::memory_order_acquire);
            continue;
        }

        if (audioState.compare_exchange_weak (state, preparing, std::memory_order_acquire))
            break;
    }

    // Only a broken host asks for a rate outside what the engine supports, or for one that
    // is no number at all; the chorus then stays silent until it is prepared at a real rate.
    const auto prepared = engine.prepare (sampleRate);
    settingsStale = true;
    audioState.store (prepared ? ready : unprepared, std::memory_order_release);
}

bool VesmireAudioProcessor::beginBlock() noexcept
{
    auto expected = static_cast<int> (ready);
    return audioState.compare_exchange_strong (expected, processing, std::memory_order_acquire);
}

void VesmireAudioProcessor::endBlock() noexcept { audioState.store (ready, std::memory_order_release); }

void VesmireAudioProcessor::setTransport (const vesmire::Transport& transport) noexcept
{
    const auto tempo = transport.tempoKnown ? vesmire::HostTempo::at (transport.bpm) : vesmire::HostTempo::unknown();

    if (! blockTempo.has_value() || blockTempo->kind != tempo.kind || blockTempo->bpm != tempo.bpm)
    {
        blockTempo = tempo;
        settingsStale = true;
    }

    parameterValues.setPlaying (transport.playing);
}

void VesmireAudioProcessor::setHostValue (int index, double normalised) noexcept
{
    if (index < 0 || index >= vesmire::AudioEntry::parameterCount)
        return;

    // The framework's parameters take single-precision values: one that does not fit is no number either.
    const auto value = static_cast<float> (normalised);

    if (! std::isfinite (value))
    {
        parameterValues.refuseFromHost (index);
        return;
    }

    const auto plain = index == vesmire::AudioEntry::bypass ? std::clamp (value, 0.0f, 1.0f)
                                                            : finiteParameters[(size_t) index]->plainValueFor (value);
    parameterValues.setFromHost (index, plain);
    settingsStale = true;
}

void VesmireAudioProcessor::setHostPlainValue (int index, float plain) noexcept
{
    if (index < 0 || index >= vesmire::AudioEntry::bypass || ! std::isfinite (plain))
        return;

    setHostValue (index, parameters[(size_t) index]->convertTo0to1 (plain));
}

void VesmireAudioProcessor::process (const float* const* inputs, float* const* outputs, int channels, int numSamples) noexcept
{
    const auto stereo = channels > 1;

    if (inputs[0] != nullptr && outputs[0] != nullptr && (! stereo || (inputs[1] != nullptr && outputs[1] != nullptr)))
    {
        processRuns (inputs[0], stereo ? inputs[1] : nullptr, outputs[0], stereo ? outputs[1] : nullptr, numSamples);
        return;
    }

    // A missing input is silence and a missing output is computed all the same, so the
    // chorus goes on as it would with the channel there.
    const auto in = [&] (int c, int start) { return inputs[c] != nullptr ? inputs[c] + start : silence.data(); };
    const auto out = [&] (int c, int start) { return outputs[c] != nullptr ? outputs[c] + start : dropped[(size_t) c].data(); };

    for (int start = 0; start < numSamples; start += scratchLength)
        processRuns (in (0, start), stereo ? in (1, start) : nullptr, out (0, start), stereo ? out (1, start) : nullptr,
                     std::min (scratchLength, numSamples - start));
}

void VesmireAudioProcessor::processRuns (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    // A run of samples shares one set of settings; a run ends where a parameter moved,
    // so every change reaches the sound at the next sample.
    for (int start = 0; start < numSamples;)
    {
        if (settingsStale || parameterValues.messageWriteCount() != changesSeen)
        {
            changesSeen = parameterValues.messageWriteCount();
            settingsStale = false;
            engine.setSettings (readSettings());
            bypassed = parameterValues.get (vesmire::AudioEntry::bypass) >= 0.5f;
        }

        auto end = start + 1;

        while (end < numSamples && parameterValues.messageWriteCount() == changesSeen)
            ++end;

        const auto count = end - start;

        if (bypassed)
        {
            // The input passes unchanged, and the chorus stands still until it plays again.
            std::memmove (outLeft + start, inLeft + start, sizeof (float) * (size_t) count);

            if (outRight != nullptr)
                std::memmove (outRight + start, (inRight != nullptr ? inRight : inLeft) + start, sizeof (float) * (size_t) count);
        }
        else
        {
            engine.process (inLeft + start, inRight != nullptr ? inRight + start : nullptr,
                            outLeft + start, outRight != nullptr ? outRight + start : nullptr, count);
        }

        start = end;
    }
}

void VesmireAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Never a channel the buffer does not have, whatever the layout says.
    const auto ins = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    const auto outs = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();

    for (auto channel = ins; channel < outs; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (! beginBlock())
    {
        buffer.clear();
        return;
    }

    if (numSamples > 0 && ins > 0)
    {
        // The play head is asked afresh in every block, when the settings first need it.
        blockTempo.reset();
        settingsStale = true;

        // Mono hands the engine no right channel: it then runs the right chain on the left input.
        processRuns (buffer.getReadPointer (0), ins > 1 ? buffer.getReadPointer (1) : nullptr,
                     buffer.getWritePointer (0), outs > 1 ? buffer.getWritePointer (1) : nullptr, numSamples);
    }

    endBlock();
}

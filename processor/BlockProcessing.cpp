#include "VesmireAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

void VesmireAudioProcessor::prepareToPlay (double sampleRate, int)
{
    claimForPreparing();

    // Only a broken host asks for a rate outside what the engine supports, or for one that
    // is no number at all; the chorus then stays silent until it is prepared at a real rate.
    // Where the delay lines cannot be had, it stays unprepared and ready to be prepared again.
    auto prepared = false;

    try
    {
        prepared = engine.prepare (sampleRate);
    }
    catch (...)
    {
        releaseAfterPreparing (false);
        throw;
    }

    releaseAfterPreparing (prepared);
}

bool VesmireAudioProcessor::claimForPreparing() noexcept
{
    // Asked first, so that blocks arriving back to back leave the audio path to us.
    preparationsAsked.fetch_add (1, std::memory_order_acq_rel);

    // A block in progress on another thread (a host that reconfigures while it processes)
    // ends first. Only this side waits.
    for (auto state = audioState.load (std::memory_order_acquire);;)
    {
        if (state == processing || state == preparing)
        {
            std::this_thread::yield();
            state = audioState.load (std::memory_order_acquire);
            continue;
        }

        if (audioState.compare_exchange_weak (state, preparing, std::memory_order_acquire))
            return state == ready;
    }
}

void VesmireAudioProcessor::releaseAfterPreparing (bool nowReady) noexcept
{
    settingsStale = true;
    audioState.store (nowReady ? ready : unprepared, std::memory_order_release);
    preparationsAsked.fetch_sub (1, std::memory_order_release);
}

void VesmireAudioProcessor::resetHistory() noexcept
{
    const auto wasReady = claimForPreparing();

    if (wasReady)
        engine.reset();

    releaseAfterPreparing (wasReady);
}

bool VesmireAudioProcessor::beginBlock() noexcept
{
    if (preparationsAsked.load (std::memory_order_acquire) > 0)
        return false;

    auto expected = static_cast<int> (ready);
    return audioState.compare_exchange_strong (expected, processing, std::memory_order_acquire);
}

void VesmireAudioProcessor::endBlock() noexcept { audioState.store (ready, std::memory_order_release); }

bool VesmireAudioProcessor::process (const vesmire::AudioBlock& block, vesmire::BlockEventList events) noexcept
{
    const auto numSamples = block.numSamples;
    const auto channels = block.channels;
    const auto hasAudio = block.readable && numSamples > 0 && (channels == 1 || channels == 2) && block.inputs != nullptr
                       && block.outputs != nullptr;

    if (hasAudio && beginBlock())
    {
        // Most blocks bring only their transport, at their start.
        if (events.size() == 1 && events.begin()->kind == vesmire::BlockEvent::Kind::transport)
        {
            setTransport (events.begin()->transport());
            processChannels (block.inputs, block.outputs, channels, numSamples);
        }
        else
        {
            processAtEvents (block, events);
        }

        endBlock();
        return true;
    }

    // Refused, or no audio: what the host said still lands, and it hears silence.
    for (const auto& event : events)
        apply (event, false);

    if (block.outputs != nullptr && numSamples > 0)
        for (int c = 0; c < std::clamp (channels, 0, 2); ++c)
            if (block.outputs[c] != nullptr)
                std::fill (block.outputs[c], block.outputs[c] + numSamples, 0.0f);

    return false;
}

void VesmireAudioProcessor::processAtEvents (const vesmire::AudioBlock& block, vesmire::BlockEventList events) noexcept
{
    // Up to each event, then the event: every value lands on its sample.
    const auto numSamples = block.numSamples;
    int done = 0;

    const auto processUpTo = [&] (int end)
    {
        const float* inputs[2] = {};
        float* outputs[2] = {};

        for (int c = 0; c < block.channels; ++c)
        {
            inputs[c] = block.inputs[c] != nullptr ? block.inputs[c] + done : nullptr;
            outputs[c] = block.outputs[c] != nullptr ? block.outputs[c] + done : nullptr;
        }

        processChannels (inputs, outputs, block.channels, end - done);
        done = end;
    };

    for (const auto& event : events)
    {
        // The adapters keep their events in time order and in the block; should one not,
        // it lands where the block has got to, or at its last sample.
        if (const auto at = std::clamp (event.frame, done, numSamples - 1); at > done)
            processUpTo (at);

        apply (event, true);
    }

    if (done < numSamples)
        processUpTo (numSamples);
}

void VesmireAudioProcessor::apply (const vesmire::BlockEvent& event, bool insideBlock) noexcept
{
    switch (event.kind)
    {
        case vesmire::BlockEvent::Kind::transport:
            if (insideBlock)
                setTransport (event.transport());
            else
                parameterValues.setPlaying (event.playing);

            break;

        case vesmire::BlockEvent::Kind::normalisedValue:
            setHostValue (event.parameter, event.value, insideBlock);
            break;

        case vesmire::BlockEvent::Kind::plainValue:
            // The framework's parameters take single-precision values.
            if (const auto plain = static_cast<float> (event.value);
                event.parameter >= 0 && event.parameter < vesmire::EntryParameters::bypass && std::isfinite (plain))
                setHostValue (event.parameter, parameters[(size_t) event.parameter]->convertTo0to1 (plain), insideBlock);

            break;
    }
}

void VesmireAudioProcessor::setTransport (const vesmire::Transport& transport) noexcept
{
    // A tempo that is no finite number is no tempo: the Rate knob takes over, as it does
    // for a host that gives none. A tempo of 0 holds the sweep still.
    const auto tempo = transport.tempoKnown && std::isfinite (transport.bpm) ? vesmire::HostTempo::at (transport.bpm)
                                                                             : vesmire::HostTempo::unknown();

    if (! blockTempo.has_value() || blockTempo->kind != tempo.kind || blockTempo->bpm != tempo.bpm)
    {
        blockTempo = tempo;
        settingsStale = true;
    }

    parameterValues.setPlaying (transport.playing);
}

void VesmireAudioProcessor::setHostValue (int index, double normalised, bool insideBlock) noexcept
{
    if (index < 0 || index >= vesmire::EntryParameters::count)
        return;

    // The framework's parameters take single-precision values: one that does not fit is no number either.
    const auto value = static_cast<float> (normalised);

    if (! std::isfinite (value))
    {
        parameterValues.refuseFromHost (index);
        return;
    }

    const auto plain = index == vesmire::EntryParameters::bypass ? std::clamp (value, 0.0f, 1.0f)
                                                                 : finiteParameters[(size_t) index]->plainValueFor (value);
    parameterValues.setFromHost (index, plain, insideBlock);

    if (insideBlock)
        settingsStale = true;
}

void VesmireAudioProcessor::processChannels (const float* const* inputs, float* const* outputs, int channels, int numSamples) noexcept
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
        if (settingsStale || parameterValues.outsideWriteCount() != changesSeen)
        {
            changesSeen = parameterValues.outsideWriteCount();
            settingsStale = false;
            engine.setSettings (readSettings());
            bypassed = parameterValues.get (vesmire::EntryParameters::bypass) >= 0.5f;
        }

        auto end = start + 1;

        while (end < numSamples && parameterValues.outsideWriteCount() == changesSeen)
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

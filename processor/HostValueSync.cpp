#include "HostValueSync.h"

HostValueSync::HostValueSync (juce::AudioProcessor& owner, const Parameters& parametersToSync, vesmire::ParameterValues& valuesToWatch)
    : processor (owner)
    , parameters (parametersToSync)
    , values (valuesToWatch)
{
}

HostValueSync::~HostValueSync() { stopTimer(); }

double HostValueSync::normalisedValue (int index) const noexcept
{
    const auto plain = values.get (index);

    if (index == vesmire::AudioEntry::bypass)
        return plain;

    return parameters[(size_t) index]->convertTo0to1 (plain);
}

void HostValueSync::sync()
{
    const std::lock_guard<std::mutex> lock (syncing);

    std::array<vesmire::HostSync::Value, vesmire::ParameterValues::count> moved;
    int count = 0;

    for (int i = 0; i < vesmire::ParameterValues::count; ++i)
    {
        const auto writes = values.hostWriteCount (i);

        if (writes == delivered[(size_t) i])
            continue;

        delivered[(size_t) i] = writes;
        moved[(size_t) count++] = { i, normalisedValue (i) };
    }

    const auto playing = values.isPlaying();
    std::uint32_t delivering = 0;

    for (int i = 0; i < count; ++i)
        delivering |= 1u << moved[(size_t) i].parameter;

    const vesmire::ParameterValues::ScopedEcho echo (delivering);

    if (auto* adapter = hostSync.load())
    {
        if (count > 0 || playing != wasPlaying)
            adapter->deliver (moved.data(), count, playing);
    }
    else
    {
        // Without an adapter there is no framework bypass to tell.
        for (int i = 0; i < count; ++i)
            if (moved[(size_t) i].parameter != vesmire::AudioEntry::bypass)
                parameters[(size_t) moved[(size_t) i].parameter]->setValueNotifyingHost ((float) moved[(size_t) i].normalised);
    }

    wasPlaying = playing;
}

void HostValueSync::followWindow()
{
    rateHz = windowOpenRateHz;
    startTimerHz (rateHz);
}

void HostValueSync::timerCallback()
{
    sync();

    // A wrapper may keep the bad value it passed on (the VST3 controller answers the host
    // with it); hearing the parameter's value on the message thread, it takes that one instead.
    for (int i = 0; i < vesmire::AudioEntry::bypass; ++i)
    {
        auto* parameter = parameters[(size_t) i];
        const auto refusedByParameter = dynamic_cast<FiniteParameterBase&> (*parameter).takeRefusal();

        if (values.takeRefusal (i) || refusedByParameter)
            parameter->sendValueChangedMessageToListeners (parameter->getValue());
    }

    // Once the window has closed, the host's values are wanted only for its controller and states.
    const auto wanted = processor.getActiveEditor() != nullptr ? windowOpenRateHz : idleRateHz;

    if (wanted != rateHz)
    {
        rateHz = wanted;
        startTimerHz (rateHz);
    }
}

#include "HostValueSync.h"

HostValueSync::HostValueSync (juce::AudioProcessor& owner, const Parameters& parametersToSync, vesmire::ParameterValues& valuesToWatch)
    : processor (owner)
    , parameters (parametersToSync)
    , values (valuesToWatch)
{
}

HostValueSync::~HostValueSync()
{
    // The framework calls a timer on its message thread with its own lock let go, so stopping
    // it from another thread does not wait for a call in progress or about to come; holding
    // the message thread still does. Nothing to wait for on the message thread itself.
    const juce::MessageManagerLock messageThreadHeld;
    stopTimer();
}

void HostValueSync::setHostSync (vesmire::HostSync* sync)
{
    const std::lock_guard<std::mutex> lock (syncing);
    if (sync != nullptr || hostSync.load() != nullptr)
        adapterGone = sync == nullptr;

    hostSync.store (sync);
}

double HostValueSync::normalisedValue (int index) const noexcept
{
    const auto plain = values.get (index);

    if (index == vesmire::EntryParameters::bypass)
        return plain;

    return parameters[(size_t) index]->convertTo0to1 (plain);
}

int HostValueSync::sync()
{
    const std::lock_guard<std::mutex> lock (syncing);
    auto* adapter = hostSync.load();

    // While the adapter is away, the values wait for it.
    if (adapter == nullptr && adapterGone)
        return 0;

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

    if (adapter != nullptr)
    {
        if (count > 0 || playing != wasPlaying)
            adapter->deliver (moved.data(), count, playing);
    }
    else
    {
        // Without an adapter there is no framework bypass to tell.
        for (int i = 0; i < count; ++i)
            if (moved[(size_t) i].parameter != vesmire::EntryParameters::bypass)
                parameters[(size_t) moved[(size_t) i].parameter]->setValueNotifyingHost ((float) moved[(size_t) i].normalised);
    }

    wasPlaying = playing;
    return count;
}

void HostValueSync::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (sync() > 0)
        lastMovedMs = now;

    // A wrapper may keep the bad value it passed on (the VST3 controller answers the host
    // with it); hearing the parameter's value on the message thread, it takes that one instead.
    for (int i = 0; i < vesmire::EntryParameters::bypass; ++i)
    {
        auto* parameter = parameters[(size_t) i];
        const auto refusedByParameter = dynamic_cast<FiniteParameterBase&> (*parameter).takeRefusal();

        if (values.takeRefusal (i) || refusedByParameter)
            parameter->sendValueChangedMessageToListeners (parameter->getValue());
    }

    // Without the window, or while the host moves nothing, the values are wanted only for the
    // controller and the states.
    const auto following = processor.getActiveEditor() != nullptr && now - lastMovedMs < followingForMs;
    const auto wanted = following ? followingRateHz : idleRateHz;

    if (wanted != rateHz)
    {
        rateHz = wanted;
        startTimerHz (rateHz);
    }
}

#pragma once

#include "FiniteParameter.h"

/** Tells the host a parameter's own value again after the parameter turned a value away.

    A wrapper may keep the bad value it passed on (the VST3 controller answers the host
    with it); hearing the parameter's value on the message thread, it takes that one
    instead. Polled, because a value can be turned away on the audio thread, which must
    not post messages. */
class RefusedValueNotifier : private juce::Timer
{
public:
    explicit RefusedValueNotifier (juce::AudioProcessor& processorToWatch)
        : processor (processorToWatch)
    {
        startTimerHz (10);
    }

    ~RefusedValueNotifier() override { stopTimer(); }

private:
    void timerCallback() override
    {
        for (auto* parameter : processor.getParameters())
            if (auto* flag = dynamic_cast<RefusedValueFlag*> (parameter); flag != nullptr && flag->takeRefusal())
                parameter->sendValueChangedMessageToListeners (parameter->getValue());
    }

    juce::AudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (RefusedValueNotifier)
};

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

/** Counts parameter changes from whatever thread makes them, so the audio thread
    can tell with one load whether any parameter moved since it last looked.

    The tree calls its listeners after it has stored the new value, and the count
    is published after that, so a reader that sees the new count also sees the
    new value through the raw handle. */
class ParameterChangeCounter : private juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit ParameterChangeCounter (juce::AudioProcessorValueTreeState& treeToWatch) : tree (treeToWatch)
    {
        for (auto* parameter : tree.processor.getParameters())
            if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                tree.addParameterListener (withId->paramID, this);
    }

    ~ParameterChangeCounter() override
    {
        for (auto* parameter : tree.processor.getParameters())
            if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                tree.removeParameterListener (withId->paramID, this);
    }

    std::uint32_t get() const noexcept { return changes.load (std::memory_order_acquire); }

private:
    void parameterChanged (const juce::String&, float) override { changes.fetch_add (1, std::memory_order_release); }

    juce::AudioProcessorValueTreeState& tree;
    std::atomic<std::uint32_t> changes { 0 };

    JUCE_DECLARE_NON_COPYABLE (ParameterChangeCounter)
};

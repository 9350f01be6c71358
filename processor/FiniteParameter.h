#pragma once

#include "ParameterValues.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <type_traits>

/** What the processor asks of each of its parameters beyond the framework's interface. */
class FiniteParameterBase
{
public:
    virtual ~FiniteParameterBase() = default;

    /** True once after each value the parameter turned away, so the host can be told the value it kept. */
    bool takeRefusal() noexcept { return refused.exchange (false); }

    /** The value in the parameter's own unit that a normalised value comes to once the
        parameter holds it, exactly as the audio path has always read it back. */
    virtual float plainValueFor (float normalised) const noexcept = 0;

    /** From now on every value set through the parameter reaches the audio path's own copy. */
    void connectTo (vesmire::ParameterValues& values, int index) noexcept
    {
        audioPath = &values;
        audioPathIndex = index;
    }

protected:
    void publish (float plain) noexcept
    {
        if (audioPath != nullptr && ! vesmire::ParameterValues::isEchoing (audioPathIndex))
            audioPath->setFromMessageSide (audioPathIndex, plain);
    }

    std::atomic<bool> refused { false };

private:
    vesmire::ParameterValues* audioPath = nullptr;
    int audioPathIndex = 0;
};

/** A parameter as the framework's AudioParameterFloat or AudioParameterBool makes it,
    except that it only ever holds finite values.

    A broken host can hand a parameter a normalised value that is NaN or infinite, and
    the framework reads typed text such as "nan" or "1e999" as one. The framework's own
    parameters would take it: NaN straight into the sound, where it silences every
    plug-in after us on the bus, an infinity clamped to the end of the range before any
    subclass could tell it from a real value. This parameter keeps its last finite value
    instead; finite values outside 0..1 are clamped as the framework clamps them. Typed
    text counts only when it starts with a finite number, or for a switch is one of its
    words; anything else leaves the value where it is.

    Everything but the value itself (range, default, texts, steps) is the framework's:
    a parameter of the framework's own class with the same description answers for it.
*/
template <typename FrameworkParameter>
class FiniteParameter : public juce::RangedAudioParameter, public FiniteParameterBase
{
    static constexpr bool isSwitch = std::is_same_v<FrameworkParameter, juce::AudioParameterBool>;

public:
    template <typename... Description>
    FiniteParameter (const juce::ParameterID& parameterId, const juce::String& parameterName, Description&&... description)
        : RangedAudioParameter (parameterId, parameterName, attributesOf (description...).getAudioProcessorParameterWithIDAttributes())
        , framework (parameterId, parameterName, description...)
        , value (static_cast<float> (framework.get()))
    {
    }

    /** The value in the parameter's own unit, as the framework's get() gives it. */
    auto get() const noexcept
    {
        if constexpr (isSwitch)
            return value.load() >= 0.5f;
        else
            return value.load();
    }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return framework.getNormalisableRange(); }

    float plainValueFor (float normalised) const noexcept override { return convertFrom0to1 (normalisedHolding (held (normalised))); }

private:
    // The framework's classes store a switch's value as given and a float's as its plain value.
    float held (float normalised) const noexcept { return isSwitch ? normalised : convertFrom0to1 (normalised); }
    float normalisedHolding (float stored) const noexcept { return isSwitch ? stored : convertTo0to1 (stored); }

    float getValue() const override { return normalisedHolding (value.load()); }

    void setValue (float newValue) override
    {
        if (! std::isfinite (newValue))
        {
            refused = true;
            return;
        }

        value = held (newValue);
        publish (convertFrom0to1 (getValue()));
    }

    float getValueForText (const juce::String& text) const override
    {
        if constexpr (isSwitch)
        {
            const auto word = text.toLowerCase();

            for (const auto* known : { "on", "yes", "true", "off", "no", "false" })
                if (word == TRANS (known))
                    return frameworkSide().getValueForText (text);
        }

        return startsWithFiniteNumber (text) ? frameworkSide().getValueForText (text) : getValue();
    }

    float getDefaultValue() const override { return frameworkSide().getDefaultValue(); }
    juce::String getText (float normalised, int maximumLength) const override { return frameworkSide().getText (normalised, maximumLength); }
    int getNumSteps() const override { return frameworkSide().getNumSteps(); }
    bool isDiscrete() const override { return frameworkSide().isDiscrete(); }
    bool isBoolean() const override { return frameworkSide().isBoolean(); }

    /** Whether the text starts, after blanks and a sign, with digits the framework reads
        as a finite number: "nan", "inf", "", "abc" and "1e999" do not. */
    static bool startsWithFiniteNumber (const juce::String& text)
    {
        const auto trimmed = text.trimStart();
        auto t = trimmed.getCharPointer();

        if (*t == '+' || *t == '-')
            ++t;

        if (*t == '.')
            ++t;

        return juce::CharacterFunctions::isDigit (*t) && std::isfinite (text.getDoubleValue());
    }

    template <typename First, typename... Rest>
    static const auto& attributesOf (const First& first, const Rest&... rest)
    {
        if constexpr (sizeof...(Rest) == 0)
            return first;
        else
            return attributesOf (rest...);
    }

    const juce::AudioProcessorParameter& frameworkSide() const noexcept { return framework; }

    FrameworkParameter framework;
    std::atomic<float> value;
};

/*
 * Checks the processor's parameters as a host meets them: their order, names, ranges, defaults and
 * text, and how normalised and typed values become plain ones. Expected results sit in tables; the
 * loops look a parameter up by id, act on it through the JUCE parameter interface and compare the
 * plain value the harness reads back. Where the outcome depends on the value held beforehand, each
 * case builds a new processor, so no case inherits another's change.
 */
#include "processor/FiniteParameter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vesmire::test;

namespace
{
// Most of these fields are compared with exact equality, so a row must hold the very float the
// parameter was declared with. The default text also pins the number of decimals shown, such as
// 0.80 for a step of 0.01.
struct FloatRow
{
    const char* id;
    const char* name;
    float start, end, interval, skew, defaultValue;
    const char* defaultText;
};

const FloatRow floatRows[] = {
    { "modRate", "Mod Rate", 0.1f, 10.0f, 0.01f, 0.25f, 0.8f, "0.80" },
    { "depth", "Depth", 0.0f, 3000.0f, 1.0f, 1.0f, 600.0f, "600" },
    { "lowCut", "Low Cut", 20.0f, 1000.0f, 1.0f, 0.5f, 20.0f, "20" },
    { "blend", "Blend", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, "50.0" },
    { "volume", "Volume", -6.0f, 6.0f, 0.01f, 1.0f, 0.0f, "0.00" },
    { "tempoScale", "Tempo Scale", 1.0f, 14.0f, 1.0f, 1.0f, 1.0f, "1" },
    { "lfoPhase", "LFOPhase", 0.0f, 180.0f, 0.1f, 1.0f, 90.0f, "90.0" },
    { "antialiasFrequency", "Antialias Frequency", 200.0f, 20000.0f, 1.0f, 0.5f, 16000.0f, "16000" },
    { "crossoverLevel", "Crossover Level", 0.0f, 100.0f, 1.0f, 1.0f, 20.0f, "20" },
};

// Dereferences the lookup unchecked, so the id must exist in the tree.
juce::RangedAudioParameter& parameter (VesmireAudioProcessor& processor, const char* id)
{
    return *processor.parameterTree.getParameter (id);
}
} // namespace

TEST (Parameters, ElevenInTableOrder)
{
    VesmireAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // A different count has to stop the test here, because the loop below indexes both lists up to
    // 10.
    ASSERT_EQ (parameters.size(), 11);

    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (parameters[i])->paramID, ParameterIDs::all[i]) << i;
}

TEST (Parameters, ContinuousOnesMatchTheirTable)
{
    VesmireAudioProcessor processor;

    for (const auto& row : floatRows)
    {
        // The cast gives null for a parameter of another type, so a plain AudioParameterFloat
        // without the wrapper fails here too.
        auto* p = dynamic_cast<FiniteParameter<juce::AudioParameterFloat>*> (&parameter (processor, row.id));
        ASSERT_NE (p, nullptr) << row.id;
        const auto& range = p->getNormalisableRange();
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_FALSE (static_cast<juce::AudioProcessorParameter*> (p)->isDiscrete()) << row.id;
        EXPECT_EQ (range.start, row.start) << row.id;
        EXPECT_EQ (range.end, row.end) << row.id;
        EXPECT_EQ (range.interval, row.interval) << row.id;
        EXPECT_EQ (range.skew, row.skew) << row.id;
        EXPECT_FALSE (range.symmetricSkew) << row.id;
        EXPECT_EQ (p->get(), row.defaultValue) << row.id;
        // Takes the default through the normalised scale and back: modRate's 0.8 becomes about
        // 0.5157, and snapping to the 0.01 step must return exactly 0.8.
        EXPECT_EQ (p->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue()), row.defaultValue) << row.id;
        EXPECT_EQ (p->getCurrentValueAsText(), row.defaultText) << row.id;
        EXPECT_EQ (getParameter (processor, row.id), row.defaultValue) << row.id;
    }
}

TEST (Parameters, SwitchesStartSineOnTriangleOff)
{
    VesmireAudioProcessor processor;
    auto* sine = dynamic_cast<FiniteParameter<juce::AudioParameterBool>*> (&parameter (processor, "sine"));
    auto* triangle = dynamic_cast<FiniteParameter<juce::AudioParameterBool>*> (&parameter (processor, "triangle"));
    ASSERT_NE (sine, nullptr);
    ASSERT_NE (triangle, nullptr);
    EXPECT_EQ (sine->getName (100), "Sine");
    EXPECT_EQ (triangle->getName (100), "Triangle");
    EXPECT_TRUE (sine->get());
    EXPECT_FALSE (triangle->get());
    EXPECT_EQ (sine->getCurrentValueAsText(), "On");
    EXPECT_EQ (triangle->getCurrentValueAsText(), "Off");

    for (const auto* text : { "on", "yes", "true" })
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (triangle)->getValueForText (text), 1.0f) << text;

    for (const auto* text : { "off", "no", "false" })
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (sine)->getValueForText (text), 0.0f) << text;

    // The parameters themselves do not exclude each other.
    setParameter (processor, "triangle", 1.0f);
    EXPECT_TRUE (sine->get());
    EXPECT_TRUE (triangle->get());
}

TEST (Parameters, NormalisedMappingFollowsRangeSkewAndSnapping)
{
    VesmireAudioProcessor processor;
    // The plain value is start + (end - start) * normalised^(1 / skew), then snapped. For modRate,
    // 0.5^4 is 0.0625, which gives 0.71875 and snaps to 0.72. For tempoScale, the midpoint 7.5
    // snaps up to 8. For lowCut, 0.5^2 is 0.25, which gives 265. The 1.5 for volume is clamped to
    // 1 first.
    const struct
    {
        const char* id;
        float normalised;
        float plain;
    } cases[] = {
        { "modRate", 0.5f, 0.72f },
        { "tempoScale", 0.5f, 8.0f },
        { "lowCut", 0.5f, 265.0f },
        { "antialiasFrequency", 0.5f, 5150.0f },
        { "tempoScale", 0.0f, 1.0f },
        { "tempoScale", 1.0f, 14.0f },
        { "volume", 1.5f, 6.0f },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (processor, c.id);
        p.setValueNotifyingHost (c.normalised);
        EXPECT_FLOAT_EQ (getParameter (processor, c.id), c.plain) << c.id << " at " << c.normalised;
    }

    // The reverse mapping, ((plain - start) / (end - start))^skew: antialiasFrequency gives (15800
    // / 19800)^0.5, about 0.8933. The figures are rounded to four decimals, hence the tolerance
    // below.
    const struct
    {
        const char* id;
        float normalisedDefault;
    } defaults[] = { { "modRate", 0.5157f }, { "antialiasFrequency", 0.8933f }, { "lowCut", 0.0f }, { "depth", 0.2f }, { "blend", 0.5f }, { "volume", 0.5f }, { "tempoScale", 0.0f }, { "lfoPhase", 0.5f }, { "crossoverLevel", 0.2f } };

    for (const auto& d : defaults)
        EXPECT_NEAR (parameter (processor, d.id).getDefaultValue(), d.normalisedDefault, 1e-4) << d.id;
}

TEST (Parameters, TypedTextIsReadOnlyWhenItIsAFiniteNumber)
{
    // A finite number outside the range is clamped, while text that does not yield a finite number
    // is refused. So -.5e3 reads as -500 and ends at 0, and 1e30 ends at volume's 6, but 1e999
    // overflows a float and leaves depth at 600.
    const struct
    {
        const char* id;
        const char* text;
        float expected; // the value already held where the text is refused
    } cases[] = {
        { "depth", "1234", 1234.0f },
        { "depth", " 1234 usec", 1234.0f },
        { "depth", "-.5e3", 0.0f },
        { "modRate", "2.5", 2.5f },
        { "volume", "1e30", 6.0f },
        { "depth", "nan", 600.0f },
        { "depth", "inf", 600.0f },
        { "depth", "-inf", 600.0f },
        { "depth", "", 600.0f },
        { "depth", "abc", 600.0f },
        { "depth", "1e999", 600.0f },
        { "volume", "NaN", 0.0f },
        { "sine", "off", 0.0f },
        { "sine", "0", 0.0f },
        { "triangle", "yes", 1.0f },
        { "triangle", "2", 1.0f },
        { "sine", "nan", 1.0f },
        { "triangle", "abc", 0.0f },
        { "triangle", "", 0.0f },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case makes the held value the default: 600 for depth, 0 for
        // volume, on for sine and off for triangle.
        VesmireAudioProcessor processor;
        auto& p = parameter (processor, c.id);
        // Converting the text changes nothing by itself, so refused text must convert to the
        // normalised value already held for this second step to leave the parameter alone.
        p.setValueNotifyingHost (p.getValueForText (c.text));
        EXPECT_FLOAT_EQ (getParameter (processor, c.id), c.expected) << c.id << " \"" << c.text << "\"";
    }
}

TEST (Parameters, ValuesThatAreNotNumbersLeaveTheLastFiniteValue)
{
    for (const auto* id : ParameterIDs::all)
    {
        for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
        {
            VesmireAudioProcessor processor;
            // Starting away from the defaults tells a value that was kept from one that was reset.
            setParameters (processor, offDefaultValues);
            auto& p = parameter (processor, id);
            const auto before = p.getValue();

            p.setValueNotifyingHost (bad);

            // A stored NaN would fail this as well, since NaN never compares equal.
            EXPECT_EQ (p.getValue(), before) << id << " " << bad;
            EXPECT_TRUE (std::isfinite (getParameter (processor, id))) << id << " " << bad;
            // The plain value in the tree must still agree with the parameter's own normalised
            // value, so neither side may take the bad number alone.
            EXPECT_EQ (getParameter (processor, id), p.convertFrom0to1 (before)) << id << " " << bad;
        }
    }

    // Finite values outside 0..1 are clamped, as they always were.
    VesmireAudioProcessor processor;
    parameter (processor, "depth").setValueNotifyingHost (1.5f);
    EXPECT_EQ (getParameter (processor, "depth"), 3000.0f);
    parameter (processor, "depth").setValueNotifyingHost (-0.5f);
    EXPECT_EQ (getParameter (processor, "depth"), 0.0f);
}

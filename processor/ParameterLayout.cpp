/*
 * Builds the parameter layout: nine floats and two switches, each with its range, step, skew and
 * default. Two local helpers wrap the framework's parameter types in FiniteParameter, and
 * createParameterLayout collects the results in the order of ParameterIDs::all. Keep both lists in
 * step when one changes.
 */
#include "VesmireAudioProcessor.h"

#include "FiniteParameter.h"
#include "ParameterIDs.h"

namespace
{
// Start, end, interval and default are in the parameter's own unit, not normalised.
// FiniteParameter is needed because HostValueSync casts its parameters to FiniteParameterBase by
// reference, which throws on a plain framework parameter.
std::unique_ptr<juce::RangedAudioParameter> makeFloat (const char* id, const char* name,
                                                      float start, float end, float interval, float skew,
                                                      float defaultValue)
{
    // The final false measures the skew from the start of the range, not outwards from its centre.
    return std::make_unique<FiniteParameter<juce::AudioParameterFloat>> (juce::ParameterID { id },
                                                                         name,
                                                                         juce::NormalisableRange<float> (start, end, interval, skew, false),
                                                                         defaultValue,
                                                                         juce::AudioParameterFloatAttributes()
                                                                             .withLabel ({})
                                                                             .withCategory (juce::AudioProcessorParameter::genericParameter));
}

std::unique_ptr<juce::RangedAudioParameter> makeBool (const char* id, const char* name, bool defaultValue)
{
    return std::make_unique<FiniteParameter<juce::AudioParameterBool>> (juce::ParameterID { id },
                                                                        name,
                                                                        defaultValue,
                                                                        juce::AudioParameterBoolAttributes().withLabel ({}));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VesmireAudioProcessor::createParameterLayout()
{
    namespace id = ParameterIDs;

    // The chorus's default settings are where every parameter starts.
    const vesmire::ChorusSettings defaults;

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    // A skew below 1 gives low values more of the control's travel: at 0.25 the halfway point is
    // 0.1 + 9.9 * 0.5^4, about 0.72, where a linear range would give 5.05.
    parameters.push_back (makeFloat (id::modRate, "Mod Rate", 0.1f, 10.0f, 0.01f, 0.25f, defaults.modRate));
    parameters.push_back (makeFloat (id::depth, "Depth", 0.0f, 3000.0f, 1.0f, 1.0f, defaults.depth));
    parameters.push_back (makeFloat (id::lowCut, "Low Cut", 20.0f, 1000.0f, 1.0f, 0.5f, defaults.lowCut));
    parameters.push_back (makeFloat (id::blend, "Blend", 0.0f, 100.0f, 0.1f, 1.0f, defaults.blend));
    parameters.push_back (makeFloat (id::volume, "Volume", -6.0f, 6.0f, 0.01f, 1.0f, defaults.volume));
    // Starting at 1 with an interval of 1 allows whole numbers only.
    parameters.push_back (makeFloat (id::tempoScale, "Tempo Scale", 1.0f, (float) vesmire::lastTempoScale, 1.0f, 1.0f, defaults.tempoScale));
    parameters.push_back (makeFloat (id::lfoPhase, "LFOPhase", 0.0f, 180.0f, 0.1f, 1.0f, defaults.lfoPhase));
    parameters.push_back (makeFloat (id::antialiasFrequency, "Antialias Frequency", 200.0f, 20000.0f, 1.0f, 0.5f, defaults.antialiasFrequency));
    parameters.push_back (makeFloat (id::crossoverLevel, "Crossover Level", 0.0f, 100.0f, 1.0f, 1.0f, defaults.crossoverLevel));
    // The settings hold switches as floats, so a default above 0.5 means on; exactly 0.5 is off.
    parameters.push_back (makeBool (id::sine, "Sine", defaults.sine > 0.5f));
    parameters.push_back (makeBool (id::triangle, "Triangle", defaults.triangle > 0.5f));

    // The layout takes ownership of the parameters, leaving null pointers in the vector.
    return { parameters.begin(), parameters.end() };
}

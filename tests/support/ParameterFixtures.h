#pragma once

#include "engine/ChorusSettings.h"
#include "processor/ParameterIDs.h"

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesmire::test
{

/** A parameter ID and a plain value for it, in the parameter's own unit. */
struct ParameterValue
{
    const char* id;
    float value;
};

/** Every parameter away from its default, so a stray reset shows. */
inline const ParameterValue offDefaultValues[] = {
    { ParameterIDs::modRate, 2.5f },
    { ParameterIDs::depth, 1500.0f },
    { ParameterIDs::lowCut, 300.0f },
    { ParameterIDs::blend, 75.5f },
    { ParameterIDs::volume, -3.25f },
    { ParameterIDs::tempoScale, 9.0f },
    { ParameterIDs::lfoPhase, 45.5f },
    { ParameterIDs::antialiasFrequency, 9000.0f },
    { ParameterIDs::crossoverLevel, 64.0f },
    { ParameterIDs::sine, 0.0f },
    { ParameterIDs::triangle, 1.0f },
};

/** Step n of a deterministic sweep of every parameter across its whole range, each
    with a period of its own, the shapes switching every so often. */
inline std::vector<ParameterValue> sweepEveryParameter (int step)
{
    const auto sweep = [step] (float lo, float hi, int period)
    {
        const auto t = static_cast<float> (step % period) / static_cast<float> (period - 1);
        return lo + (hi - lo) * (t < 0.5f ? 2.0f * t : 2.0f - 2.0f * t);
    };

    return {
        { ParameterIDs::modRate, sweep (0.1f, 10.0f, 97) },
        { ParameterIDs::depth, sweep (0.0f, 3000.0f, 89) },
        { ParameterIDs::lowCut, sweep (20.0f, 1000.0f, 83) },
        { ParameterIDs::blend, sweep (0.0f, 100.0f, 79) },
        { ParameterIDs::volume, sweep (-6.0f, 6.0f, 73) },
        { ParameterIDs::tempoScale, static_cast<float> (1 + (step / 40) % 14) },
        { ParameterIDs::antialiasFrequency, sweep (200.0f, 20000.0f, 71) },
        { ParameterIDs::crossoverLevel, sweep (0.0f, 100.0f, 67) },
        { ParameterIDs::lfoPhase, sweep (0.0f, 180.0f, 61) },
        { ParameterIDs::sine, (step / 50) % 2 == 0 ? 1.0f : 0.0f },
        { ParameterIDs::triangle, (step / 70) % 2 == 0 ? 0.0f : 1.0f },
    };
}

/** The setting a parameter steers: both lists are in parameter order. */
inline float& settingFor (ChorusSettings& settings, const char* id)
{
    static_assert (std::size (ParameterIDs::all) == std::size (chorusSettingValues));

    for (size_t i = 0; i < std::size (ParameterIDs::all); ++i)
        if (std::strcmp (ParameterIDs::all[i], id) == 0)
            return settings.*chorusSettingValues[i];

    throw std::invalid_argument (std::string ("no parameter ") + id);
}

/** Settings with the given values, the rest as in base. */
template <typename Values>
ChorusSettings settingsWith (const Values& values, ChorusSettings base = {})
{
    for (const auto& v : values)
        settingFor (base, v.id) = v.value;

    return base;
}

inline ChorusSettings settingsWith (std::initializer_list<ParameterValue> values, ChorusSettings base = {})
{
    return settingsWith<std::initializer_list<ParameterValue>> (values, base);
}

} // namespace vesmire::test

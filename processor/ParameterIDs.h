#pragma once

/** The parameters' IDs. Hosts store automation under numbers derived from these
    strings and projects store values under the strings themselves, so they must
    never change. */
namespace ParameterIDs
{
inline constexpr const char* modRate = "modRate";
inline constexpr const char* depth = "depth";
inline constexpr const char* lowCut = "lowCut";
inline constexpr const char* blend = "blend";
inline constexpr const char* volume = "volume";
inline constexpr const char* tempoScale = "tempoScale";
inline constexpr const char* lfoPhase = "lfoPhase";
inline constexpr const char* antialiasFrequency = "antialiasFrequency";
inline constexpr const char* crossoverLevel = "crossoverLevel";
inline constexpr const char* sine = "sine";
inline constexpr const char* triangle = "triangle";

/** Creation order, which is also the order the host lists them in. */
inline constexpr const char* all[] = { modRate, depth, lowCut, blend, volume, tempoScale,
                                       lfoPhase, antialiasFrequency, crossoverLevel, sine, triangle };
} // namespace ParameterIDs

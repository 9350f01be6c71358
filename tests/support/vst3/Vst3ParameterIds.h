#pragma once

#include "pluginterfaces/vst/vsttypes.h"

/** The numbers a VST3 host stores automation under, one per parameter: fixed for
    good, since saved projects address parameters by them. Written out rather than
    derived, so a change to the IDs or to the framework's hashing shows here. */
namespace vesmire::test::Vst3ParameterIds
{
inline constexpr Steinberg::Vst::ParamID modRate = 1226381058u;
inline constexpr Steinberg::Vst::ParamID depth = 95472323u;
inline constexpr Steinberg::Vst::ParamID lowCut = 1050588750u;
inline constexpr Steinberg::Vst::ParamID blend = 93823057u;
inline constexpr Steinberg::Vst::ParamID volume = 1336600346u;
inline constexpr Steinberg::Vst::ParamID tempoScale = 1376459503u;
inline constexpr Steinberg::Vst::ParamID lfoPhase = 683446342u;
inline constexpr Steinberg::Vst::ParamID antialiasFrequency = 745756878u;
inline constexpr Steinberg::Vst::ParamID crossoverLevel = 1444020944u;
inline constexpr Steinberg::Vst::ParamID sine = 3530381u;
inline constexpr Steinberg::Vst::ParamID triangle = 1497762312u;
/** The wrapper's own bypass parameter: "byps". */
inline constexpr Steinberg::Vst::ParamID bypass = 0x62797073u;

/** The plug-in's eleven, in the order the host lists them. */
inline constexpr Steinberg::Vst::ParamID all[] = { modRate, depth, lowCut, blend, volume, tempoScale,
                                                   lfoPhase, antialiasFrequency, crossoverLevel, sine, triangle };
} // namespace vesmire::test::Vst3ParameterIds

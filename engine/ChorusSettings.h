#pragma once

#include "TempoSync.h"

namespace vesmire
{

/** Everything that steers the chorus: the eleven parameter values in their own units,
    exactly as the parameters hold them, and what the host says of its tempo. The
    member values are the chorus's defaults, which the plug-in's parameters start at. */
struct ChorusSettings
{
    float modRate = 0.8f;                // Hz, while tempoScale is 1
    float depth = 600.0f;                // microseconds of delay swing either side of the centre
    float lowCut = 20.0f;                // Hz, high-pass corner on the wet path
    float blend = 50.0f;                 // percent: dry full up to 50, wet full from 50
    float volume = 0.0f;                 // dB
    float tempoScale = 1.0f;             // 1 = Rate knob, 2 to 14 = noteValues
    float lfoPhase = 90.0f;              // degrees; kept for projects, the taps stay half a cycle apart
    float antialiasFrequency = 16000.0f; // Hz, corner of the four low-passes around the delay lines
    float crossoverLevel = 20.0f;        // percent of each side's chorus fed to the other side
    float sine = 1.0f;                   // shape switches, on above 0.5; sine wins when both are on
    float triangle = 0.0f;

    HostTempo hostTempo;
};

/** The eleven parameter values of the settings, in parameter order. */
inline constexpr float ChorusSettings::*const chorusSettingValues[] = {
    &ChorusSettings::modRate,
    &ChorusSettings::depth,
    &ChorusSettings::lowCut,
    &ChorusSettings::blend,
    &ChorusSettings::volume,
    &ChorusSettings::tempoScale,
    &ChorusSettings::lfoPhase,
    &ChorusSettings::antialiasFrequency,
    &ChorusSettings::crossoverLevel,
    &ChorusSettings::sine,
    &ChorusSettings::triangle,
};

} // namespace vesmire

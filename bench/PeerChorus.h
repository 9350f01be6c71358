#pragma once

#include <juce_dsp/juce_dsp.h>

namespace vesmire::bench
{

/** Prepares the framework's own float chorus, the peer the engine is measured
    against, at a setting comparable to ours: 0.8 Hz, depth 0.2, centre delay
    7 ms, half wet. */
inline void preparePeerChorus (juce::dsp::Chorus<float>& chorus, double sampleRate, int blockSize)
{
    chorus.setRate (0.8f);
    chorus.setDepth (0.2f);
    chorus.setCentreDelay (7.0f);
    chorus.setMix (0.5f);
    chorus.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
}

} // namespace vesmire::bench

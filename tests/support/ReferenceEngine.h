#pragma once

#include "dsp/DelayLine.h"
#include "dsp/WavetableLfo.h"
#include "engine/ChannelSections.h"
#include "engine/ChorusEngine.h"
#include "engine/ChorusSettings.h"

namespace vesmire::test
{

/** The chorus as plainly as it can be written, sample by sample: every sample
    refreshes every setting, redesigns all six tunable sections, raises ten to the
    volume and picks the note value by a chain of comparisons; every channel runs its
    own scalar sections.

    The engine must match it bit for bit; the benchmark measures how much faster the
    engine is. It shares only the sections' construction values and the engine's
    constants with the engine.
*/
class ReferenceEngine
{
public:
    void prepare (double sampleRate);

    /** Processes numSamples frames under the settings; mono passes null right pointers,
        as it does to the engine. */
    void process (const ChorusSettings& settings, const float* inLeft, const float* inRight,
                  float* outLeft, float* outRight, int numSamples);

private:
    void refresh (const ChorusSettings& settings);
    void refreshOscillatorRate (const ChorusSettings& settings);

    WavetableLfo lfo { ChorusEngine::initialRateHz };
    DelayLine delayLeft { ChorusEngine::lineLengthMs };
    DelayLine delayRight { ChorusEngine::lineLengthMs };
    ChannelSections left = makeChannelSections();
    ChannelSections right = makeChannelSections();

    double depthUsec = 0.0, dryGain = 0.0, wetGain = 0.0, outputGain = 0.0, crossoverGain = 0.0;
};

} // namespace vesmire::test

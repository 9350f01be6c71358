#pragma once

#include "engine/ChorusEngine.h"
#include "support/ParameterFixtures.h"
#include "support/TestSignals.h"

#include <algorithm>
#include <functional>

namespace vesmire::test
{

/** Called before each block with the block's start; may change the settings. */
using SettingsChanges = std::function<void (int start, ChorusSettings&)>;

/** Runs one block of a signal through an engine, in place in output. */
inline void processBlock (ChorusEngine& engine, const Signal& input, Signal& output, int start, int count)
{
    const auto* inRight = input.numChannels() > 1 ? input.channel (1) + start : nullptr;
    auto* outRight = output.numChannels() > 1 ? output.channel (1) + start : nullptr;
    engine.process (input.channel (0) + start, inRight, output.channel (0) + start, outRight, count);
}

/** A signal rendered through a fresh engine prepared at sampleRate, block by block,
    with the settings given to the engine before every block. */
inline Signal renderThroughEngine (const Signal& input, ChorusSettings settings, int blockSize = 256,
                                   double sampleRate = 48000.0, const SettingsChanges& beforeBlock = {})
{
    ChorusEngine engine;
    engine.prepare (sampleRate);
    auto output = input;

    for (int start = 0; start < input.numSamples(); start += blockSize)
    {
        if (beforeBlock)
            beforeBlock (start, settings);

        engine.setSettings (settings);
        processBlock (engine, input, output, start, std::min (blockSize, input.numSamples() - start));
    }

    return output;
}

inline Signal renderThroughEngine (const Signal& input, std::initializer_list<ParameterValue> values, int blockSize = 256)
{
    return renderThroughEngine (input, settingsWith (values), blockSize);
}

} // namespace vesmire::test

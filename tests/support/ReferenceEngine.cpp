/*
 * Computes the chorus one frame at a time, as a yardstick for the faster engine. Each frame
 * refreshes all settings, advances the oscillator and then runs both channels through emphasis,
 * antialiasing, a modulated delay, wet and dry filtering, the mix and de-emphasis. The channels
 * meet only in the mix, where each takes the other's crossover signal. Filters, delay lines and
 * oscillator keep their state between calls, so prepare comes first and successive blocks continue
 * one stream.
 */
#include "ReferenceEngine.h"

#include "dsp/ScopedFlushToZero.h"

#include <cmath>

namespace vesmire::test
{

void ReferenceEngine::prepare (double sampleRate)
{
    lfo.setSampleRate (sampleRate);
    delayLeft.prepare (sampleRate);
    delayRight.prepare (sampleRate);
    setSampleRate (left, right, sampleRate);
}

// Chooses the oscillator's rate from the tempo scale: 1 uses the free rate, 2 to 14 use note
// lengths at the host's tempo. A value that matches no branch, such as 4.5, leaves the last
// frequency in place.
void ReferenceEngine::refreshOscillatorRate (const ChorusSettings& s)
{
    const auto v = s.tempoScale;

    if (v == 1.0f)
    {
        lfo.setFrequency ((double) s.modRate);
        return;
    }

    // Written as a negation so that NaN returns here too. Without a play head the oscillator keeps
    // the frequency it already had.
    if (! (v > 1.0f) || s.hostTempo.kind == HostTempo::Kind::noPlayHead)
        return;

    // A play head that reports no tempo falls back to the free rate, unlike the case of no play
    // head above.
    if (s.hostTempo.kind == HostTempo::Kind::noTempo)
    {
        lfo.setFrequency ((double) s.modRate);
        return;
    }

    // Beats per second: 120 bpm gives 2, so scale 4 runs at 2 Hz, scale 2 at 0.5 Hz and scale 9 at
    // 2 / 0.75, about 2.67 Hz.
    const auto bps = s.hostTempo.bpm / 60.0;

    if (v == 2.0f)
        lfo.setFrequency (bps * 0.25);
    else if (v == 3.0f)
        lfo.setFrequency (bps * 0.5);
    else if (v == 4.0f)
        lfo.setFrequency (bps);
    else if (v == 5.0f)
        lfo.setFrequency (bps * 2.0);
    else if (v == 6.0f)
        lfo.setFrequency (bps * 4.0);
    else if (v == 7.0f)
        lfo.setFrequency (bps / 3.0);
    else if (v == 8.0f)
        lfo.setFrequency (bps / 1.5);
    else if (v == 9.0f)
        lfo.setFrequency (bps / 0.75);
    else if (v == 10.0f)
        lfo.setFrequency (bps / 0.375);
    else if (v == 11.0f)
        lfo.setFrequency (bps / 2.6666666666666665);
    else if (v == 12.0f)
        lfo.setFrequency (bps / 1.3333333333333333);
    else if (v == 13.0f)
        lfo.setFrequency (bps / 0.6666666666666666);
    else if (v == 14.0f)
        lfo.setFrequency (bps / 0.3333333333333333);
}

void ReferenceEngine::refresh (const ChorusSettings& s)
{
    refreshOscillatorRate (s);

    depthUsec = (double) s.depth;

    left.lowCut.setFrequency ((double) s.lowCut);
    right.lowCut.setFrequency ((double) s.lowCut);

    // Both gains are full at the midpoint, and moving away lowers only one. Blend 25 gives dry 1
    // and wet 0.5; blend 75.5 gives dry 0.49 and wet 1.
    if (s.blend == 50.0f)
    {
        dryGain = 1.0;
        wetGain = 1.0;
    }
    else if (s.blend < 50.0f)
    {
        dryGain = 1.0;
        wetGain = (double) s.blend / 100.0 * 2.0;
    }
    else if (s.blend > 50.0f)
    {
        dryGain = 1.0 - ((double) s.blend / 100.0 - 0.5) * 2.0;
        wetGain = 1.0;
    }

    // Decibels to linear gain: -6 gives about 0.501 and 0 gives exactly 1.
    outputGain = std::pow (10.0, (double) s.volume / 20.0);

    left.antialiasIn.setFrequency ((double) s.antialiasFrequency);
    right.antialiasIn.setFrequency ((double) s.antialiasFrequency);
    left.antialiasOut.setFrequency ((double) s.antialiasFrequency);
    right.antialiasOut.setFrequency ((double) s.antialiasFrequency);

    crossoverGain = (double) s.crossoverLevel / 100.0;

    // Sine wins when both switches are on; with neither on, the previous shape stays.
    if (s.sine > 0.5f)
        lfo.setShape (LfoShape::sineWave);
    else if (s.triangle > 0.5f)
        lfo.setShape (LfoShape::triangleWave);
}

void ReferenceEngine::process (const ChorusSettings& settings, const float* inLeft, const float* inRight,
                               float* outLeft, float* outRight, int numSamples)
{
    const ScopedFlushToZero flushDenormals;

    for (int i = 0; i < numSamples; ++i)
    {
        refresh (settings);
        lfo.advance();
        const auto vL = lfo.getValue (0.0);
        const auto vR = lfo.getValue (180.0);

        const auto inL = inLeft[i];
        // A NaN or infinity is replaced by silence before it can enter the filters and delay
        // lines, whose state would carry it into later samples.
        const auto xL = std::isfinite (inL) ? (double) inL : 0.0;
        // Mono input feeds both channels. The right one must still run, because its crossover
        // signal goes into the left output.
        auto xR = xL;

        if (inRight != nullptr)
        {
            const auto inR = inRight[i];
            xR = std::isfinite (inR) ? (double) inR : 0.0;
        }

        const auto aL = left.emphasis.processSample (xL) * (-33.0 / 47.0);
        const auto aR = right.emphasis.processSample (xR) * (-33.0 / 47.0);
        const auto sL = left.antialiasIn.processSample (aL);
        const auto sR = right.antialiasIn.processSample (aR);

        // The depth is in microseconds, hence the division: depth 1500 with an oscillator value of
        // 1 adds 1.5 ms to the centre delay.
        const auto tL = depthUsec * vL / 1000.0 + ChorusEngine::centreDelayMs;
        // Each line is read before the current sample is written; swapping the two would change
        // which samples a given delay time reaches.
        const auto dL = delayLeft.read (tL);
        const auto tR = depthUsec * vR / 1000.0 + ChorusEngine::centreDelayMs;
        const auto dR = delayRight.read (tR);
        delayLeft.write (sL);
        delayLeft.advance();
        delayRight.write (sR);
        delayRight.advance();

        const auto eL = left.antialiasOut.processSample (dL);
        const auto eR = right.antialiasOut.processSample (dR);

        const auto kL = left.crossHighPass.processSample (eL) * crossoverGain;
        const auto wL = left.lowCut.processSample (left.wetHighPass.processSample (eL));
        const auto kR = right.crossHighPass.processSample (eR) * crossoverGain;
        const auto wR = right.lowCut.processSample (right.wetHighPass.processSample (eR));

        const auto bL = left.dryLowPass.processSample (aL);
        const auto bR = right.dryLowPass.processSample (aR);

        // The negation and the 47 / 33 factor undo the -33 / 47 gain applied after emphasis, so
        // the direct dry part returns at unity with its original sign. Regrouping the arithmetic
        // can change the rounding, and with it the bit-for-bit match.
        const auto mL = -(((bL * 47 / 220) + (aL * 47 / 33)) * dryGain + (wL + kR) * wetGain);
        const auto mR = -(((bR * 47 / 220) + (aR * 47 / 33)) * dryGain + (wR + kL) * wetGain);

        const auto yL = outputGain * left.deemphasis.processSample (mL);
        const auto yR = outputGain * right.deemphasis.processSample (mR);

        // Both inputs of this frame have been read by now, so the output may share the input's
        // memory.
        outLeft[i] = (float) yL;

        if (outRight != nullptr)
            outRight[i] = (float) yR;
    }
}

} // namespace vesmire::test

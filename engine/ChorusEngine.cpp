#include "ChorusEngine.h"

#include "dsp/ScopedFlushToZero.h"

#include <algorithm>
#include <cmath>

namespace vesmire
{

namespace
{
    // The wet copy is carried at 33/47 of the emphasised level, inverted: the input gain.
    // The mix takes the dry path back to the emphasised level with 47/33, and adds its
    // low-passed copy at 33/220 = 0.15 of that level with 47/220 = (47/33) * (33/220).
    // Each is multiplied by 47 first and divided after: the rounding the sound is defined by.
    constexpr double inputGain = -33.0 / 47.0;
    constexpr double mixNumerator = 47.0;
    constexpr double dryDenominator = 33.0;
    constexpr double lowPassedDenominator = 220.0;
} // namespace

bool ChorusEngine::prepare (double sampleRate)
{
    if (! supportsSampleRate (sampleRate))
        return false;

    lfo.setSampleRate (sampleRate);
    delayLeft.prepare (sampleRate);
    delayRight.prepare (sampleRate);

    setSampleRate (left, right, sampleRate);
    sections.forEachRole ([] (BiquadPair& pair, const Biquad& l, const Biquad& r) { pair.load (l, r); }, left, right);
    return true;
}

void ChorusEngine::setLowCut (double cornerHz) noexcept
{
    // A design depends only on type, rate, corner, q and gain: the right channel takes the left's.
    left.lowCut.setFrequency (cornerHz);
    right.lowCut.copyTuningFrom (left.lowCut);
    sections.lowCut.loadCoefficients (left.lowCut, right.lowCut);
}

void ChorusEngine::setAntialiasCorner (double cornerHz) noexcept
{
    left.antialiasIn.setFrequency (cornerHz);
    right.antialiasIn.copyTuningFrom (left.antialiasIn);
    left.antialiasOut.copyTuningFrom (left.antialiasIn);
    right.antialiasOut.copyTuningFrom (left.antialiasIn);
    sections.antialiasIn.loadCoefficients (left.antialiasIn, right.antialiasIn);
    sections.antialiasOut.loadCoefficients (left.antialiasOut, right.antialiasOut);
}

void ChorusEngine::setSettings (const ChorusSettings& newSettings) noexcept
{
    // A NaN or an infinity from a broken host would stay in the filters for good and
    // silence the whole bus after us; such a value leaves its setting where it was.
    for (const auto value : chorusSettingValues)
        if (std::isfinite (newSettings.*value))
            settings.*value = newSettings.*value;

    settings.hostTempo = newSettings.hostTempo;
    const auto& s = settings;

    if (const auto rate = oscillatorRateFor (s.tempoScale, s.modRate, s.hostTempo))
        lfo.setFrequency (*rate);

    depthUsec = static_cast<double> (s.depth);

    if (const auto lowCutHz = static_cast<double> (s.lowCut); lowCutHz != left.lowCut.frequency)
        setLowCut (lowCutHz);

    // Compared as the parameter holds it.
    if (s.blend == 50.0f)
    {
        dryGain = 1.0;
        wetGain = 1.0;
    }
    else if (s.blend < 50.0f)
    {
        dryGain = 1.0;
        wetGain = static_cast<double> (s.blend) / 100.0 * 2.0;
    }
    else if (s.blend > 50.0f)
    {
        dryGain = 1.0 - (static_cast<double> (s.blend) / 100.0 - 0.5) * 2.0;
        wetGain = 1.0;
    }

    if (! (s.volume == volumeDesignedFrom))
    {
        outputGain = std::pow (10.0, static_cast<double> (s.volume) / 20.0);
        volumeDesignedFrom = s.volume;
    }

    if (const auto antialiasHz = static_cast<double> (s.antialiasFrequency); antialiasHz != left.antialiasIn.frequency)
        setAntialiasCorner (antialiasHz);

    crossoverGain = static_cast<double> (s.crossoverLevel) / 100.0;

    if (s.sine > 0.5f)
        lfo.setShape (LfoShape::sineWave);
    else if (s.triangle > 0.5f)
        lfo.setShape (LfoShape::triangleWave);
}

/* The signal path of each channel, with the letters the stages use:

     x  input ──► emphasis shelf ──► × input gain = a, the emphasised input
     a ──► anti-alias low-pass ──► delay line, read at the swept delay = d, the delayed copy
     d ──► anti-alias low-pass = e ──┬─► cross high-pass × crossover = k, the cross-feed
                                     └─► wet high-pass ──► low cut = w, the wet path
     a ──► dry low-pass = b
     m = −((b·47/220 + a·47/33) · dry + (w + k of the other channel) · wet), the mix
     y = output gain × de-emphasis shelf (m), the de-emphasised output

   Both channels travel side by side, one per lane. A stretch of samples goes through
   each stage in turn; every operation and its order are those of the sample-by-sample
   path, but each stage is a short loop the processor can overlap across samples. */
void ChorusEngine::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept
{
    const ScopedFlushToZero flushDenormals;

    if (inRight == nullptr)
        inRight = inLeft;

    for (int start = 0; start < numSamples;)
    {
        const auto count = std::min (Stretch::capacity, numSamples - start);
        sweepDelayTimes (count);
        runInputStage (inLeft + start, inRight + start, count);
        runWetStage (count);
        runOutputStage (outLeft + start, outRight != nullptr ? outRight + start : nullptr, count);
        start += count;
    }
}

void ChorusEngine::sweepDelayTimes (int count) noexcept
{
    const auto thousand = StereoSample::splat (1000.0);
    const auto depth = StereoSample::splat (depthUsec);
    const auto centre = StereoSample::splat (centreDelayMs);

    for (int n = 0; n < count; ++n)
    {
        lfo.advance();
        stretch.delayMs[n] = depth * lfo.getValuesHalfCycleApart() / thousand + centre;
    }
}

void ChorusEngine::runInputStage (const float* inLeft, const float* inRight, int count) noexcept
{
    // Local copies keep the filter state in registers for the whole loop.
    auto emphasis = sections.emphasis;
    auto antialiasIn = sections.antialiasIn;
    const auto gain = StereoSample::splat (inputGain);

    for (int n = 0; n < count; ++n)
    {
        // A broken upstream plug-in can hand us NaN or Inf; inside the filters and delay
        // lines it would stay for good, so it enters the chorus as silence instead.
        const auto x = StereoSample::finiteOrZero (inLeft[n], inRight[n]);
        const auto a = emphasis.processSample (x) * gain;
        stretch.emphasised[n] = a;
        const auto s = antialiasIn.processSample (a);

        // Both lines are read before either is written.
        stretch.delayed[n] = DelayLine::readPair (delayLeft, delayRight, stretch.delayMs[n]);
        delayLeft.write (s.left());
        delayLeft.advance();
        delayRight.write (s.right());
        delayRight.advance();
    }

    sections.emphasis = emphasis;
    sections.antialiasIn = antialiasIn;
}

void ChorusEngine::runWetStage (int count) noexcept
{
    auto antialiasOut = sections.antialiasOut;
    auto crossHighPass = sections.crossHighPass;
    auto wetHighPass = sections.wetHighPass;
    const auto crossover = StereoSample::splat (crossoverGain);

    for (int n = 0; n < count; ++n)
    {
        const auto e = antialiasOut.processSample (stretch.delayed[n]);
        stretch.crossFeed[n] = crossHighPass.processSample (e) * crossover;
        stretch.wet[n] = wetHighPass.processSample (e);
    }

    sections.antialiasOut = antialiasOut;
    sections.crossHighPass = crossHighPass;
    sections.wetHighPass = wetHighPass;
}

void ChorusEngine::runOutputStage (float* outLeft, float* outRight, int count) noexcept
{
    auto lowCut = sections.lowCut;
    auto dryLowPass = sections.dryLowPass;
    auto deemphasis = sections.deemphasis;
    const auto numerator = StereoSample::splat (mixNumerator);
    const auto lowPassedDivisor = StereoSample::splat (lowPassedDenominator);
    const auto dryDivisor = StereoSample::splat (dryDenominator);
    const auto dry = StereoSample::splat (dryGain);
    const auto wet = StereoSample::splat (wetGain);
    const auto output = StereoSample::splat (outputGain);

    for (int n = 0; n < count; ++n)
    {
        const auto a = stretch.emphasised[n];
        const auto w = lowCut.processSample (stretch.wet[n]);
        const auto b = dryLowPass.processSample (a);
        const auto m = -((b * numerator / lowPassedDivisor + a * numerator / dryDivisor) * dry + (w + stretch.crossFeed[n].swapped()) * wet);
        const auto y = output * deemphasis.processSample (m);

        outLeft[n] = static_cast<float> (y.left());

        if (outRight != nullptr)
            outRight[n] = static_cast<float> (y.right());
    }

    sections.lowCut = lowCut;
    sections.dryLowPass = dryLowPass;
    sections.deemphasis = deemphasis;
}

} // namespace vesmire

#include "VesmireAudioProcessor.h"

#include <cmath>

using vesmire::BiquadPair;
using vesmire::StereoSample;

void VesmireAudioProcessor::prepareToPlay (double sampleRate, int)
{
    lfo.setSampleRate (sampleRate);
    delayLeft.prepare (sampleRate);
    delayRight.prepare (sampleRate);

    for (auto* section : { &emphasisLeft, &antialiasInLeft, &antialiasOutLeft, &dryLowPassLeft,
                           &wetHighPassLeft, &crossHighPassLeft, &deemphasisLeft, &lowCutLeft,
                           &emphasisRight, &antialiasInRight, &antialiasOutRight, &dryLowPassRight,
                           &wetHighPassRight, &crossHighPassRight, &deemphasisRight, &lowCutRight })
        section->setSampleRate (sampleRate);
}

namespace
{
// A broken upstream plug-in can hand us NaN or Inf; inside the filters and delay
// lines it would stay for good, so it enters the engine as silence instead.
double finiteOrSilence (float x) noexcept
{
    return std::isfinite (x) ? static_cast<double> (x) : 0.0;
}
} // namespace

void VesmireAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto ins = getTotalNumInputChannels();
    const auto outs = getTotalNumOutputChannels();
    const auto numSamples = buffer.getNumSamples();

    for (auto channel = ins; channel < outs; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (numSamples == 0 || buffer.getNumChannels() == 0)
        return;

    hostTempo = {};
    auto refreshNow = true;

    const auto* inLeft = buffer.getReadPointer (0);
    const auto* inRight = ins > 1 ? buffer.getReadPointer (1) : inLeft;
    auto* outLeft = buffer.getWritePointer (0);
    auto* outRight = outs > 1 ? buffer.getWritePointer (1) : nullptr;

    // Both channels run through each pair of sections in one register; the
    // sections themselves stay the owners of tuning and state between blocks.
    BiquadPair emphasis, antialiasIn, antialiasOut, dryLowPass, wetHighPass, crossHighPass, deemphasis, lowCut;
    emphasis.load (emphasisLeft, emphasisRight);
    antialiasIn.load (antialiasInLeft, antialiasInRight);
    antialiasOut.load (antialiasOutLeft, antialiasOutRight);
    dryLowPass.load (dryLowPassLeft, dryLowPassRight);
    wetHighPass.load (wetHighPassLeft, wetHighPassRight);
    crossHighPass.load (crossHighPassLeft, crossHighPassRight);
    deemphasis.load (deemphasisLeft, deemphasisRight);
    lowCut.load (lowCutLeft, lowCutRight);

    const auto inputGain = StereoSample::splat (-33.0 / 47.0);
    const auto fortySeven = StereoSample::splat (47.0);
    const auto twoTwenty = StereoSample::splat (220.0);
    const auto thirtyThree = StereoSample::splat (33.0);
    const auto thousand = StereoSample::splat (1000.0);
    const auto rates = StereoSample::of (delayLeft.getSampleRate(), delayRight.getSampleRate());

    for (int i = 0; i < numSamples; ++i)
    {
        if (const auto changes = parameterChanges.get(); refreshNow || changes != changesSeen)
        {
            changesSeen = changes;
            refreshNow = false;
            updateEngineParameters();
        }

        if (retunedSections != 0)
        {
            if ((retunedSections & lowCutSections) != 0)
                lowCut.loadCoefficients (lowCutLeft, lowCutRight);

            if ((retunedSections & antialiasSections) != 0)
            {
                antialiasIn.loadCoefficients (antialiasInLeft, antialiasInRight);
                antialiasOut.loadCoefficients (antialiasOutLeft, antialiasOutRight);
            }

            retunedSections = 0;
        }

        lfo.advance();
        double tapLeft, tapRight;
        lfo.getValuesHalfCycleApart (tapLeft, tapRight);

        const auto xLeft = finiteOrSilence (inLeft[i]);
        const auto xRight = ins > 1 ? finiteOrSilence (inRight[i]) : xLeft;

        const auto a = emphasis.processSample (StereoSample::of (xLeft, xRight)) * inputGain;
        const auto s = antialiasIn.processSample (a);

        // Both lines are read before either is written.
        const auto delayMs = StereoSample::splat (depthUsec) * StereoSample::of (tapLeft, tapRight) / thousand + StereoSample::splat (baseDelayMs);
        const auto samplesBack = StereoSample::of (delayLeft.limitDelay (delayMs.left()), delayRight.limitDelay (delayMs.right())) * rates / thousand;
        const auto delayedLeft = delayLeft.readSamplesBack (samplesBack.left());
        const auto delayedRight = delayRight.readSamplesBack (samplesBack.right());
        delayLeft.write (s.left());
        delayLeft.advance();
        delayRight.write (s.right());
        delayRight.advance();

        const auto e = antialiasOut.processSample (StereoSample::of (delayedLeft, delayedRight));
        const auto k = crossHighPass.processSample (e) * StereoSample::splat (crossoverGain);
        const auto w = lowCut.processSample (wetHighPass.processSample (e));
        const auto b = dryLowPass.processSample (a);

        // Multiply by 47 first, divide after: that is the rounding the sound is defined by.
        const auto dry = b * fortySeven / twoTwenty + a * fortySeven / thirtyThree;
        const auto m = -(dry * StereoSample::splat (dryGain) + (w + k.swapped()) * StereoSample::splat (wetGain));
        const auto y = StereoSample::splat (outputGain) * deemphasis.processSample (m);

        outLeft[i] = static_cast<float> (y.left());

        if (outRight != nullptr)
            outRight[i] = static_cast<float> (y.right());
    }

    emphasis.store (emphasisLeft, emphasisRight);
    antialiasIn.store (antialiasInLeft, antialiasInRight);
    antialiasOut.store (antialiasOutLeft, antialiasOutRight);
    dryLowPass.store (dryLowPassLeft, dryLowPassRight);
    wetHighPass.store (wetHighPassLeft, wetHighPassRight);
    crossHighPass.store (crossHighPassLeft, crossHighPassRight);
    deemphasis.store (deemphasisLeft, deemphasisRight);
    lowCut.store (lowCutLeft, lowCutRight);
}

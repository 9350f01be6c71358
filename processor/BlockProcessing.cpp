#include "VesmireAudioProcessor.h"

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

/** Working copies of the sixteen sections, both channels of a role side by side. */
struct VesmireAudioProcessor::StereoSections
{
    BiquadPair emphasis, antialiasIn, antialiasOut, dryLowPass, wetHighPass, crossHighPass, deemphasis, lowCut;
};

/** What one stretch of samples carries from stage to stage. */
struct VesmireAudioProcessor::Stretch
{
    static constexpr int capacity = 128;

    StereoSample delayMs[capacity];     // delay times the oscillator asks for
    StereoSample emphasised[capacity];  // a: the input after the shelf and the inverting gain
    StereoSample delayed[capacity];     // the delay lines' outputs
    StereoSample crossFeed[capacity];   // k: high-passed and scaled for the other channel
    StereoSample wet[capacity];         // the wet path before the low cut
};

template <typename Visit>
void VesmireAudioProcessor::forEachSectionPair (StereoSections& sections, Visit&& visit)
{
    visit (sections.emphasis, emphasisLeft, emphasisRight);
    visit (sections.antialiasIn, antialiasInLeft, antialiasInRight);
    visit (sections.antialiasOut, antialiasOutLeft, antialiasOutRight);
    visit (sections.dryLowPass, dryLowPassLeft, dryLowPassRight);
    visit (sections.wetHighPass, wetHighPassLeft, wetHighPassRight);
    visit (sections.crossHighPass, crossHighPassLeft, crossHighPassRight);
    visit (sections.deemphasis, deemphasisLeft, deemphasisRight);
    visit (sections.lowCut, lowCutLeft, lowCutRight);
}

void VesmireAudioProcessor::reloadRetunedSections (StereoSections& sections) noexcept
{
    if ((retunedSections & lowCutSections) != 0)
        sections.lowCut.loadCoefficients (lowCutLeft, lowCutRight);

    if ((retunedSections & antialiasSections) != 0)
    {
        sections.antialiasIn.loadCoefficients (antialiasInLeft, antialiasInRight);
        sections.antialiasOut.loadCoefficients (antialiasOutLeft, antialiasOutRight);
    }

    retunedSections = 0;
}

int VesmireAudioProcessor::planStretch (StereoSections& sections, Stretch& stretch, int maxCount, bool& refreshNow)
{
    const auto thousand = StereoSample::splat (1000.0);
    int n = 0;

    for (; n < maxCount; ++n)
    {
        if (const auto changes = parameterChanges.get(); refreshNow || changes != changesSeen)
        {
            // The settings change at this sample; the samples before it go through first.
            if (n > 0)
                break;

            changesSeen = changes;
            refreshNow = false;
            updateEngineParameters();
            reloadRetunedSections (sections);
        }

        lfo.advance();
        stretch.delayMs[n] = StereoSample::splat (depthUsec) * lfo.getValuesHalfCycleApart() / thousand + StereoSample::splat (baseDelayMs);
    }

    return n;
}

void VesmireAudioProcessor::runInputStage (StereoSections& sections, Stretch& stretch, const float* inLeft, const float* inRight, int count) noexcept
{
    // Local copies keep the filter state in registers for the whole loop.
    auto emphasis = sections.emphasis;
    auto antialiasIn = sections.antialiasIn;
    const auto inputGain = StereoSample::splat (-33.0 / 47.0);

    for (int n = 0; n < count; ++n)
    {
        // A broken upstream plug-in can hand us NaN or Inf; inside the filters and delay
        // lines it would stay for good, so it enters the engine as silence instead.
        const auto x = StereoSample::finiteOrZero (inLeft[n], inRight[n]);
        const auto a = emphasis.processSample (x) * inputGain;
        stretch.emphasised[n] = a;
        const auto s = antialiasIn.processSample (a);

        // Both lines are read before either is written.
        stretch.delayed[n] = vesmire::DelayLine::readPair (delayLeft, delayRight, stretch.delayMs[n]);
        delayLeft.write (s.left());
        delayLeft.advance();
        delayRight.write (s.right());
        delayRight.advance();
    }

    sections.emphasis = emphasis;
    sections.antialiasIn = antialiasIn;
}

void VesmireAudioProcessor::runWetStage (StereoSections& sections, Stretch& stretch, int count) const noexcept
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

void VesmireAudioProcessor::runOutputStage (StereoSections& sections, const Stretch& stretch, float* outLeft, float* outRight, int count) const noexcept
{
    auto lowCut = sections.lowCut;
    auto dryLowPass = sections.dryLowPass;
    auto deemphasis = sections.deemphasis;
    const auto fortySeven = StereoSample::splat (47.0);
    const auto twoTwenty = StereoSample::splat (220.0);
    const auto thirtyThree = StereoSample::splat (33.0);
    const auto dry = StereoSample::splat (dryGain);
    const auto wet = StereoSample::splat (wetGain);
    const auto output = StereoSample::splat (outputGain);

    for (int n = 0; n < count; ++n)
    {
        const auto a = stretch.emphasised[n];
        const auto w = lowCut.processSample (stretch.wet[n]);
        const auto b = dryLowPass.processSample (a);

        // Multiply by 47 first, divide after: that is the rounding the sound is defined by.
        // The cross-feed comes from the other channel.
        const auto m = -((b * fortySeven / twoTwenty + a * fortySeven / thirtyThree) * dry + (w + stretch.crossFeed[n].swapped()) * wet);
        const auto y = output * deemphasis.processSample (m);

        outLeft[n] = static_cast<float> (y.left());

        if (outRight != nullptr)
            outRight[n] = static_cast<float> (y.right());
    }

    sections.lowCut = lowCut;
    sections.dryLowPass = dryLowPass;
    sections.deemphasis = deemphasis;
}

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

    // Mono reads the one input twice; the right chain then runs on the left input.
    const auto* inLeft = buffer.getReadPointer (0);
    const auto* inRight = ins > 1 ? buffer.getReadPointer (1) : inLeft;
    auto* outLeft = buffer.getWritePointer (0);
    auto* outRight = outs > 1 ? buffer.getWritePointer (1) : nullptr;

    StereoSections sections;
    forEachSectionPair (sections, [] (BiquadPair& pair, const vesmire::Biquad& left, const vesmire::Biquad& right) { pair.load (left, right); });

    // The per-sample path, taken a stretch of samples at a time and stage by stage:
    // every operation and its order are those of the sample-by-sample path, but each
    // stage is a short loop the processor can overlap across samples. A stretch ends
    // where a parameter moved, so settings are constant within one.
    Stretch stretch;
    auto refreshNow = true;

    for (int start = 0; start < numSamples;)
    {
        const auto count = planStretch (sections, stretch, std::min (Stretch::capacity, numSamples - start), refreshNow);
        runInputStage (sections, stretch, inLeft + start, inRight + start, count);
        runWetStage (sections, stretch, count);
        runOutputStage (sections, stretch, outLeft + start, outRight != nullptr ? outRight + start : nullptr, count);
        start += count;
    }

    forEachSectionPair (sections, [] (const BiquadPair& pair, vesmire::Biquad& left, vesmire::Biquad& right) { pair.store (left, right); });
}

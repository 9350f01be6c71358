#include "ReferenceEngine.h"

namespace vesmire::test
{

ReferenceEngine::ReferenceEngine (juce::AudioProcessorValueTreeState& tree)
    : modRateValue (tree.getRawParameterValue ("modRate"))
    , depthValue (tree.getRawParameterValue ("depth"))
    , lowCutValue (tree.getRawParameterValue ("lowCut"))
    , blendValue (tree.getRawParameterValue ("blend"))
    , volumeValue (tree.getRawParameterValue ("volume"))
    , tempoScaleValue (tree.getRawParameterValue ("tempoScale"))
    , antialiasFrequencyValue (tree.getRawParameterValue ("antialiasFrequency"))
    , crossoverLevelValue (tree.getRawParameterValue ("crossoverLevel"))
    , sineValue (tree.getRawParameterValue ("sine"))
    , triangleValue (tree.getRawParameterValue ("triangle"))
{
}

void ReferenceEngine::prepare (double sampleRate)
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

void ReferenceEngine::refreshOscillatorRate()
{
    if (tempoScaleValue->load() == 1.0f)
    {
        lfo.setFrequency ((double) modRateValue->load());
        return;
    }

    if (! (tempoScaleValue->load() > 1.0f) || playHead == nullptr)
        return;

    const auto position = playHead->getPosition();

    if (! position.hasValue() || ! position->getBpm().hasValue())
    {
        lfo.setFrequency ((double) modRateValue->load());
        return;
    }

    const auto bps = *position->getBpm() / 60.0;
    const auto v = tempoScaleValue->load();

    if (v == 2.0f) lfo.setFrequency (bps * 0.25);
    else if (v == 3.0f) lfo.setFrequency (bps * 0.5);
    else if (v == 4.0f) lfo.setFrequency (bps);
    else if (v == 5.0f) lfo.setFrequency (bps * 2.0);
    else if (v == 6.0f) lfo.setFrequency (bps * 4.0);
    else if (v == 7.0f) lfo.setFrequency (bps / 3.0);
    else if (v == 8.0f) lfo.setFrequency (bps / 1.5);
    else if (v == 9.0f) lfo.setFrequency (bps / 0.75);
    else if (v == 10.0f) lfo.setFrequency (bps / 0.375);
    else if (v == 11.0f) lfo.setFrequency (bps / 2.6666666666666665);
    else if (v == 12.0f) lfo.setFrequency (bps / 1.3333333333333333);
    else if (v == 13.0f) lfo.setFrequency (bps / 0.6666666666666666);
    else if (v == 14.0f) lfo.setFrequency (bps / 0.3333333333333333);
}

void ReferenceEngine::refresh()
{
    refreshOscillatorRate();

    depthUsec = (double) depthValue->load();

    lowCutLeft.setFrequency ((double) lowCutValue->load());
    lowCutRight.setFrequency ((double) lowCutValue->load());

    const auto b = blendValue->load();

    if (b == 50.0f)
    {
        dryGain = 1.0;
        wetGain = 1.0;
    }
    else if (b < 50.0f)
    {
        dryGain = 1.0;
        wetGain = (double) b / 100.0 * 2.0;
    }
    else if (b > 50.0f)
    {
        dryGain = 1.0 - ((double) b / 100.0 - 0.5) * 2.0;
        wetGain = 1.0;
    }

    outputGain = std::pow (10.0, (double) volumeValue->load() / 20.0);

    antialiasInLeft.setFrequency ((double) antialiasFrequencyValue->load());
    antialiasInRight.setFrequency ((double) antialiasFrequencyValue->load());
    antialiasOutLeft.setFrequency ((double) antialiasFrequencyValue->load());
    antialiasOutRight.setFrequency ((double) antialiasFrequencyValue->load());

    crossoverGain = (double) crossoverLevelValue->load() / 100.0;

    if (sineValue->load() > 0.5f)
        lfo.setShape (LfoShape::sineWave);
    else if (triangleValue->load() > 0.5f)
        lfo.setShape (LfoShape::triangleWave);
}

void ReferenceEngine::process (juce::AudioBuffer<float>& buffer, int ins, int outs)
{
    const juce::ScopedNoDenormals noDenormals;

    for (auto channel = ins; channel < outs; ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        refresh();
        lfo.advance();
        const auto vL = lfo.getValue (0.0);
        const auto vR = lfo.getValue (180.0);

        const auto inL = buffer.getSample (0, i);
        const auto xL = std::isfinite (inL) ? (double) inL : 0.0;
        auto xR = xL;

        if (ins > 1)
        {
            const auto inR = buffer.getSample (1, i);
            xR = std::isfinite (inR) ? (double) inR : 0.0;
        }

        const auto aL = emphasisLeft.processSample (xL) * (-33.0 / 47.0);
        const auto aR = emphasisRight.processSample (xR) * (-33.0 / 47.0);
        const auto sL = antialiasInLeft.processSample (aL);
        const auto sR = antialiasInRight.processSample (aR);

        const auto tL = depthUsec * vL / 1000.0 + baseDelayMs;
        const auto dL = delayLeft.read (tL);
        const auto tR = depthUsec * vR / 1000.0 + baseDelayMs;
        const auto dR = delayRight.read (tR);
        delayLeft.write (sL);
        delayLeft.advance();
        delayRight.write (sR);
        delayRight.advance();

        const auto eL = antialiasOutLeft.processSample (dL);
        const auto eR = antialiasOutRight.processSample (dR);

        const auto kL = crossHighPassLeft.processSample (eL) * crossoverGain;
        const auto wL = lowCutLeft.processSample (wetHighPassLeft.processSample (eL));
        const auto kR = crossHighPassRight.processSample (eR) * crossoverGain;
        const auto wR = lowCutRight.processSample (wetHighPassRight.processSample (eR));

        const auto bL = dryLowPassLeft.processSample (aL);
        const auto bR = dryLowPassRight.processSample (aR);

        const auto mL = -(((bL * 47 / 220) + (aL * 47 / 33)) * dryGain + (wL + kR) * wetGain);
        const auto mR = -(((bR * 47 / 220) + (aR * 47 / 33)) * dryGain + (wR + kL) * wetGain);

        const auto yL = outputGain * deemphasisLeft.processSample (mL);
        const auto yR = outputGain * deemphasisRight.processSample (mR);

        buffer.setSample (0, i, (float) yL);

        if (outs > 1)
            buffer.setSample (1, i, (float) yR);
    }
}

} // namespace vesmire::test

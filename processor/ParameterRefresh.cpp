#include "VesmireAudioProcessor.h"

#include <cmath>

namespace
{
float load (const std::atomic<float>* value) noexcept
{
    return value->load (std::memory_order_relaxed);
}
} // namespace

const VesmireAudioProcessor::HostTempo& VesmireAudioProcessor::getHostTempo()
{
    // The host's tempo is constant within a block, so one query serves every sample.
    if (! hostTempo.asked)
    {
        hostTempo.asked = true;

        if (auto* host = getPlayHead())
        {
            hostTempo.hasPlayHead = true;

            if (const auto position = host->getPosition())
            {
                if (const auto bpm = position->getBpm())
                {
                    hostTempo.hasTempo = true;
                    hostTempo.bpm = *bpm;
                }
            }
        }
    }

    return hostTempo;
}

void VesmireAudioProcessor::updateOscillatorRate()
{
    const auto scale = load (tempoScaleValue);

    if (scale == 1.0f)
    {
        lfo.setFrequency (static_cast<double> (load (modRateValue)));
        return;
    }

    if (! (scale > 1.0f))
        return;

    const auto& tempo = getHostTempo();

    if (! tempo.hasPlayHead)
        return;

    // A host that gives no position, or a position without a tempo, leaves the knob in charge.
    if (! tempo.hasTempo)
    {
        lfo.setFrequency (static_cast<double> (load (modRateValue)));
        return;
    }

    const auto bps = tempo.bpm / 60.0;

    // Dotted notes last 3/2 of the plain note, triplets 4/3 of it.
    if (scale == 2.0f)
        lfo.setFrequency (bps * 0.25);
    else if (scale == 3.0f)
        lfo.setFrequency (bps * 0.5);
    else if (scale == 4.0f)
        lfo.setFrequency (bps);
    else if (scale == 5.0f)
        lfo.setFrequency (bps * 2.0);
    else if (scale == 6.0f)
        lfo.setFrequency (bps * 4.0);
    else if (scale == 7.0f)
        lfo.setFrequency (bps / 3.0);
    else if (scale == 8.0f)
        lfo.setFrequency (bps / 1.5);
    else if (scale == 9.0f)
        lfo.setFrequency (bps / 0.75);
    else if (scale == 10.0f)
        lfo.setFrequency (bps / 0.375);
    else if (scale == 11.0f)
        lfo.setFrequency (bps / 2.6666666666666665);
    else if (scale == 12.0f)
        lfo.setFrequency (bps / 1.3333333333333333);
    else if (scale == 13.0f)
        lfo.setFrequency (bps / 0.6666666666666666);
    else if (scale == 14.0f)
        lfo.setFrequency (bps / 0.3333333333333333);
}

void VesmireAudioProcessor::updateEngineParameters()
{
    updateOscillatorRate();

    depthUsec = static_cast<double> (load (depthValue));

    // A design depends only on type, rate, corner, q and gain, so a section is
    // redesigned only when its corner moved; the right channel takes the left's design.
    if (const auto lowCutHz = static_cast<double> (load (lowCutValue)); lowCutHz != lowCutLeft.frequency)
    {
        lowCutLeft.setFrequency (lowCutHz);
        lowCutRight.copyTuningFrom (lowCutLeft);
        retunedSections |= lowCutSections;
    }

    const auto blend = load (blendValue);

    if (blend == 50.0f)
    {
        dryGain = 1.0;
        wetGain = 1.0;
    }
    else if (blend < 50.0f)
    {
        dryGain = 1.0;
        wetGain = static_cast<double> (blend) / 100.0 * 2.0;
    }
    else if (blend > 50.0f)
    {
        dryGain = 1.0 - (static_cast<double> (blend) / 100.0 - 0.5) * 2.0;
        wetGain = 1.0;
    }

    if (const auto volume = load (volumeValue); ! (volume == volumeDesignedFrom))
    {
        outputGain = std::pow (10.0, static_cast<double> (volume) / 20.0);
        volumeDesignedFrom = volume;
    }

    if (const auto antialiasHz = static_cast<double> (load (antialiasFrequencyValue)); antialiasHz != antialiasInLeft.frequency)
    {
        antialiasInLeft.setFrequency (antialiasHz);
        antialiasInRight.copyTuningFrom (antialiasInLeft);
        antialiasOutLeft.copyTuningFrom (antialiasInLeft);
        antialiasOutRight.copyTuningFrom (antialiasInLeft);
        retunedSections |= antialiasSections;
    }

    crossoverGain = static_cast<double> (load (crossoverLevelValue)) / 100.0;

    if (load (sineValue) > 0.5f)
        lfo.setShape (vesmire::LfoShape::sineWave);
    else if (load (triangleValue) > 0.5f)
        lfo.setShape (vesmire::LfoShape::triangleWave);
}

#include "VesmireAudioProcessor.h"

namespace
{
float load (const std::atomic<float>* value) noexcept
{
    return value->load (std::memory_order_relaxed);
}
} // namespace

vesmire::HostTempo VesmireAudioProcessor::getHostTempo()
{
    // The host's tempo is constant within a block, so one query serves every sample.
    if (! blockTempo.has_value())
    {
        blockTempo = vesmire::HostTempo::absent();

        if (auto* host = getPlayHead())
        {
            blockTempo = vesmire::HostTempo::unknown();

            if (const auto position = host->getPosition())
                if (const auto bpm = position->getBpm())
                    blockTempo = vesmire::HostTempo::at (*bpm);
        }
    }

    return *blockTempo;
}

vesmire::ChorusSettings VesmireAudioProcessor::readSettings()
{
    vesmire::ChorusSettings settings;
    settings.modRate = load (modRateValue);
    settings.depth = load (depthValue);
    settings.lowCut = load (lowCutValue);
    settings.blend = load (blendValue);
    settings.volume = load (volumeValue);
    settings.tempoScale = load (tempoScaleValue);
    settings.lfoPhase = load (lfoPhaseValue);
    settings.antialiasFrequency = load (antialiasFrequencyValue);
    settings.crossoverLevel = load (crossoverLevelValue);
    settings.sine = load (sineValue);
    settings.triangle = load (triangleValue);

    if (vesmire::followsHostTempo (settings.tempoScale))
        settings.hostTempo = getHostTempo();

    return settings;
}

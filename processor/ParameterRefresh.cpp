/*
 * Gathers the chorus settings from the current parameter values, asking for the host's tempo only
 * when the tempo scale follows it.
 */
#include "VesmireAudioProcessor.h"

#include <iterator>

// Answers from blockTempo once filled, so that must be emptied before a new block or the old tempo
// stays.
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
    // Only the sizes are checked; the order must match too, since the loop pairs members and
    // values by index.
    static_assert (std::size (vesmire::chorusSettingValues) == vesmire::EntryParameters::bypass);

    vesmire::ChorusSettings settings;

    for (int i = 0; i < vesmire::EntryParameters::bypass; ++i)
        settings.*vesmire::chorusSettingValues[i] = parameterValues.get (i);

    if (vesmire::followsHostTempo (settings.tempoScale))
        settings.hostTempo = getHostTempo();

    return settings;
}

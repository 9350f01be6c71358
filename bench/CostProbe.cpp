// Runs exactly N blocks through one engine, so an instruction counter such as
// `valgrind --tool=callgrind` gives a repeatable cost per frame on a busy machine.
// Usage: vesmire_cost_probe engine|reference|chorus|bundle BLOCKS BLOCK_SIZE
// (the engine's loop: the widest the processor has, or VESMIRE_INSTRUCTION_SET's; bundle is
// the built VST3 bundle called as a host calls it, so the cost of each call is counted too)

#include "BuiltBundle.h"
#include "Vst3Plugin.h"
#include "engine/ChorusEngine.h"
#include "support/ReferenceEngine.h"
#include "support/TestSignals.h"

#include "PeerChorus.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace vesmire;
using namespace vesmire::test;

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: vesmire_cost_probe engine|reference|chorus|bundle BLOCKS BLOCK_SIZE\n");
        return 2;
    }

    const std::string which = argv[1];
    const auto blocks = std::atoi (argv[2]);
    const auto blockSize = std::atoi (argv[3]);
    constexpr double sampleRate = 48000.0;

    ChorusEngine chorus;
    chorus.prepare (sampleRate);
    chorus.setSettings ({});
    ReferenceEngine reference;
    reference.prepare (sampleRate);
    juce::dsp::Chorus<float> peer;
    vesmire::bench::preparePeerChorus (peer, sampleRate, blockSize);

    const auto input = makeNoiseAndTones (2, blockSize, sampleRate, 42);
    auto output = input;

    const juce::ScopedJuceInitialiser_GUI framework;
    Steinberg::IPtr<Steinberg::IPluginFactory> factory;
    std::unique_ptr<Vst3Plugin> bundle;
    std::vector<float*> bundleChannels { output.channel (0), output.channel (1) };

    if (which == "bundle")
    {
        factory = owned (builtBundle().getFactory());
        bundle = std::make_unique<Vst3Plugin> (*factory);

        if (bundle->start (sampleRate, blockSize) != Steinberg::kResultOk)
        {
            std::fprintf (stderr, "cost-probe: the bundle would not start\n");
            return 1;
        }
    }

    for (int b = 0; b < blocks; ++b)
    {
        if (which == "engine")
        {
            chorus.process (input.channel (0), input.channel (1), output.channel (0), output.channel (1), blockSize);
        }
        else if (which == "bundle")
        {
            bundle->process (bundleChannels, blockSize);
        }
        else if (which == "reference")
        {
            reference.process ({}, input.channel (0), input.channel (1), output.channel (0), output.channel (1), blockSize);
        }
        else
        {
            output = input;
            float* channels[] = { output.channel (0), output.channel (1) };
            juce::dsp::AudioBlock<float> block (channels, 2, (size_t) blockSize);
            peer.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
    }

    std::printf ("%s: %d blocks of %d, last sample %g, engine loop %s\n", which.c_str(), blocks, blockSize, (double) output.channel (0)[blockSize - 1],
                 ChorusEngine::nameOf (chorus.getInstructionSet()));
    return 0;
}

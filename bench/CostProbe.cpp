// Runs exactly N blocks through one engine, so an instruction counter such as
// `valgrind --tool=callgrind` gives a repeatable cost per frame on a busy machine.
// Usage: vesmire_cost_probe shipped|reference|chorus BLOCKS BLOCK_SIZE

#include "support/ProcessorHarness.h"
#include "support/ReferenceEngine.h"

#include "PeerChorus.h"

#include <cstdio>
#include <cstring>

using namespace vesmire::test;

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: vesmire_cost_probe shipped|reference|chorus BLOCKS BLOCK_SIZE\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const std::string engine = argv[1];
    const auto blocks = std::atoi (argv[2]);
    const auto blockSize = std::atoi (argv[3]);

    auto processor = makeProcessor (48000.0);
    ReferenceEngine reference (processor->parameterTree);
    reference.prepare (48000.0);
    juce::dsp::Chorus<float> chorus;
    vesmire::bench::preparePeerChorus (chorus, 48000.0, blockSize);

    const auto input = makeNoiseAndTones (2, blockSize, 48000.0, 42);
    auto block = input;
    juce::MidiBuffer midi;

    for (int b = 0; b < blocks; ++b)
    {
        block.makeCopyOf (input, true);

        if (engine == "shipped")
            processor->processBlock (block, midi);
        else if (engine == "reference")
            reference.process (block, 2, 2);
        else
        {
            juce::dsp::AudioBlock<float> audio (block);
            chorus.process (juce::dsp::ProcessContextReplacing<float> (audio));
        }
    }

    std::printf ("%s: %d blocks of %d, last sample %g\n", engine.c_str(), blocks, blockSize, (double) block.getSample (0, blockSize - 1));
    return 0;
}

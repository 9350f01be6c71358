// Cost per stereo frame of the engine as shipped, of the plain reference engine,
// and of the framework's own chorus, on the same generated 48 kHz stereo input.

#include "processor/VesmireAudioProcessor.h"
#include "support/ProcessorHarness.h"
#include "support/ReferenceEngine.h"

#include "PeerChorus.h"

#include <benchmark/benchmark.h>

using namespace vesmire::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int inputLength = 48000;

const juce::AudioBuffer<float>& input()
{
    static const auto buffer = makeNoiseAndTones (2, inputLength, sampleRate, 42);
    return buffer;
}

/** Reports ns per stereo frame and how many times faster than real time. */
void reportFrames (benchmark::State& state, int framesPerIteration)
{
    const auto frames = static_cast<double> (framesPerIteration);
    state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

struct Scratch
{
    explicit Scratch (int blockSize) : block (2, blockSize) {}

    juce::AudioBuffer<float>& next (int& position)
    {
        const auto n = block.getNumSamples();

        if (position + n > inputLength)
            position = 0;

        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input(), c, position, n);

        position += n;
        return block;
    }

    juce::AudioBuffer<float> block;
};

enum class Automation
{
    none,
    oneParameterPerBlock,
    cornersEverySample,
    tempoSynced
};

void shipped (benchmark::State& state, Automation automation)
{
    const auto blockSize = (int) state.range (0);
    auto processor = makeProcessor (sampleRate);
    FakePlayHead host;
    host.bpm = 120.0;

    if (automation == Automation::tempoSynced)
    {
        processor->setPlayHead (&host);
        setParameter (*processor, "tempoScale", 5.0f);
    }

    auto* lowCut = processor->parameterTree.getParameter ("lowCut");
    auto* antialias = processor->parameterTree.getParameter ("antialiasFrequency");
    Scratch scratch (blockSize);
    juce::MidiBuffer midi;
    int position = 0, step = 0;

    for (auto _ : state)
    {
        auto& block = scratch.next (position);

        switch (automation)
        {
            case Automation::oneParameterPerBlock:
                lowCut->setValueNotifyingHost ((float) (++step % 100) / 100.0f);
                processor->processBlock (block, midi);
                break;

            case Automation::cornersEverySample:
                // Sample-accurate automation reaches the processor as one-sample calls.
                for (int i = 0; i < blockSize; ++i)
                {
                    lowCut->setValueNotifyingHost ((float) (++step % 100) / 100.0f);
                    antialias->setValueNotifyingHost ((float) (step % 97) / 97.0f);
                    juce::AudioBuffer<float> one (block.getArrayOfWritePointers(), 2, i, 1);
                    processor->processBlock (one, midi);
                }
                break;

            case Automation::none:
            case Automation::tempoSynced:
                processor->processBlock (block, midi);
                break;
        }

        benchmark::ClobberMemory();
    }

    reportFrames (state, blockSize);
}

void referenceEngine (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    auto processor = makeProcessor (sampleRate);
    ReferenceEngine engine (processor->parameterTree);
    engine.prepare (sampleRate);
    Scratch scratch (blockSize);
    int position = 0;

    for (auto _ : state)
    {
        engine.process (scratch.next (position), 2, 2);
        benchmark::ClobberMemory();
    }

    reportFrames (state, blockSize);
}

void frameworkChorus (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    juce::dsp::Chorus<float> chorus;
    vesmire::bench::preparePeerChorus (chorus, sampleRate, blockSize);
    Scratch scratch (blockSize);
    int position = 0;

    for (auto _ : state)
    {
        juce::dsp::AudioBlock<float> block (scratch.next (position));
        chorus.process (juce::dsp::ProcessContextReplacing<float> (block));
        benchmark::ClobberMemory();
    }

    reportFrames (state, blockSize);
}

const juce::ScopedJuceInitialiser_GUI* framework = new juce::ScopedJuceInitialiser_GUI();
} // namespace

BENCHMARK (referenceEngine)->Name ("a/reference_engine")->Arg (64)->Arg (512);
BENCHMARK_CAPTURE (shipped, static, Automation::none)->Name ("b1/shipped_static")->Arg (64)->Arg (512);
BENCHMARK_CAPTURE (shipped, perBlock, Automation::oneParameterPerBlock)->Name ("b2/shipped_lowcut_every_block")->Arg (64)->Arg (512);
BENCHMARK_CAPTURE (shipped, perSample, Automation::cornersEverySample)->Name ("b3/shipped_corners_every_sample")->Arg (64)->Arg (512);
BENCHMARK_CAPTURE (shipped, tempo, Automation::tempoSynced)->Name ("b4/shipped_tempo_synced")->Arg (64)->Arg (512);
BENCHMARK (frameworkChorus)->Name ("c/juce_dsp_chorus_float")->Arg (64)->Arg (512);

BENCHMARK_MAIN();

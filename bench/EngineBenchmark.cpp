// Cost per stereo frame of the chorus engine, of the plain reference engine, and of
// the framework's own chorus, on the same generated 48 kHz stereo input.

#include "engine/ChorusEngine.h"
#include "support/ProcessorHarness.h"
#include "support/ReferenceEngine.h"

#include "PeerChorus.h"

#include <benchmark/benchmark.h>

using namespace vesmire;
using namespace vesmire::test;

namespace
{
constexpr double sampleRate = 48000.0;
// One second of audio. Blocks of 64 use all of it in 750 steps; blocks of 512 fit 93 times, so
// reading restarts after frame 47616 and the last 384 frames go unread.
constexpr int inputLength = 48000;

// Built on the first call and kept for the whole run, so every benchmark reads the same frames.
const Signal& input()
{
    static const auto signal = makeNoiseAndTones (2, inputLength, sampleRate, 42);
    return signal;
}

/** Reports ns per stereo frame and how many times faster than real time. */
void reportFrames (benchmark::State& state, int framesPerIteration)
{
    const auto frames = static_cast<double> (framesPerIteration);
    // The rate is frames times 1e-9 times iterations over the elapsed time, and the invert flag
    // turns it into nanoseconds per frame: 512 frames in 5.12 microseconds give a rate of 0.1,
    // reported as 10.
    state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Seconds of audio produced per second spent: 512 frames are 10.67 ms of sound, so taking 5.12
    // microseconds reads as about 2083.
    state.counters["x_realtime"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

/** The next block of the input, wrapping around its end. */
struct Blocks
{
    explicit Blocks (int size)
        : blockSize (size)
        , output (2, size)
    {
    }

    // Returns the start frame of a block that lies wholly inside the input and moves on. It only
    // ever resets to zero, so blockSize must not exceed inputLength, or reads would run past the
    // end.
    int next()
    {
        if (position + blockSize > inputLength)
            position = 0;

        const auto start = position;
        position += blockSize;
        return start;
    }

    const float* in (int channel, int start) const { return input().channel (channel) + start; }
    float* out (int channel) { return output.channel (channel); }

    int blockSize;
    int position = 0;
    Signal output;
};

// What changes while the clock runs. The tempo-synced case differs from none only in its setup;
// its timed loop is the same.
enum class Automation
{
    none,
    lowCutEveryBlock,
    cornersEverySample,
    tempoSynced
};

// The engine reads the shared input and writes to a separate output, so no copy is timed here,
// unlike in the processor and framework benchmarks.
void engine (benchmark::State& state, Automation automation)
{
    Blocks blocks ((int) state.range (0));
    ChorusEngine chorus;
    chorus.prepare (sampleRate);
    ChorusSettings settings;

    if (automation == Automation::tempoSynced)
    {
        settings.tempoScale = 5.0f;
        settings.hostTempo = HostTempo::at (120.0);
    }

    chorus.setSettings (settings);
    int step = 0;

    for (auto _ : state)
    {
        const auto start = blocks.next();

        switch (automation)
        {
            case Automation::lowCutEveryBlock:
                // Steps through 100 corners from 20 to 990.2 Hz; step 1 gives 29.8. Neighbouring
                // values always differ, even at the wrap, so each setSettings call brings a real
                // change.
                settings.lowCut = 20.0f + (float) (++step % 100) * 9.8f;
                chorus.setSettings (settings);
                chorus.process (blocks.in (0, start), blocks.in (1, start), blocks.out (0), blocks.out (1), blocks.blockSize);
                break;

            case Automation::cornersEverySample:
                // Sample-accurate automation reaches the engine as one-sample runs.
                for (int i = 0; i < blocks.blockSize; ++i)
                {
                    settings.lowCut = 20.0f + (float) (++step % 100) * 9.8f;
                    // Reuses the step advanced above. With periods of 97 and 100, a pair of
                    // corners returns only after 9700 steps.
                    settings.antialiasFrequency = 200.0f + (float) (step % 97) * 204.0f;
                    chorus.setSettings (settings);
                    chorus.process (blocks.in (0, start + i), blocks.in (1, start + i), blocks.out (0) + i, blocks.out (1) + i, 1);
                }
                break;

            case Automation::none:
            case Automation::tempoSynced:
                chorus.process (blocks.in (0, start), blocks.in (1, start), blocks.out (0), blocks.out (1), blocks.blockSize);
                break;
        }

        // Makes the compiler assume memory is read here, so it cannot drop the output writes as
        // unused.
        benchmark::ClobberMemory();
    }

    reportFrames (state, blocks.blockSize);
}

/** The same through the plug-in's processor, parameters moved as a host moves them. */
void processor (benchmark::State& state, Automation automation)
{
    Blocks blocks ((int) state.range (0));
    auto plugin = makeProcessor (sampleRate);
    FakePlayHead host;
    host.bpm = 120.0;

    if (automation == Automation::tempoSynced)
    {
        // The play head is handed over by address, so host has to stay alive while blocks are
        // processed.
        plugin->setPlayHead (&host);
        setParameter (*plugin, ParameterIDs::tempoScale, 5.0f);
    }

    // Looked up once before the loop, so finding a parameter by its ID is not part of the timing.
    auto* lowCut = plugin->parameterTree.getParameter (ParameterIDs::lowCut);
    auto* antialias = plugin->parameterTree.getParameter (ParameterIDs::antialiasFrequency);
    float* channels[] = { blocks.out (0), blocks.out (1) };
    juce::MidiBuffer midi;
    int step = 0;

    for (auto _ : state)
    {
        const auto start = blocks.next();

        // processBlock works in place, so the input is copied in afresh each time; otherwise every
        // iteration would process the previous result. The copy falls inside the timed loop and is
        // part of the reported cost.
        for (int c = 0; c < 2; ++c)
            std::copy_n (blocks.in (c, start), blocks.blockSize, blocks.out (c));

        juce::AudioBuffer<float> block (channels, 2, blocks.blockSize);

        switch (automation)
        {
            case Automation::lowCutEveryBlock:
                // Takes a normalised value, not hertz: step 50 sends 0.5, and the range runs from
                // 0 to 0.99.
                lowCut->setValueNotifyingHost ((float) (++step % 100) / 100.0f);
                plugin->processBlock (block, midi);
                break;

            case Automation::cornersEverySample:
                for (int i = 0; i < blocks.blockSize; ++i)
                {
                    lowCut->setValueNotifyingHost ((float) (++step % 100) / 100.0f);
                    antialias->setValueNotifyingHost ((float) (step % 97) / 97.0f);
                    // A one-frame view starting at frame i of the same channels; it owns no
                    // samples, so the result lands in the block's output.
                    juce::AudioBuffer<float> one (channels, 2, i, 1);
                    plugin->processBlock (one, midi);
                }
                break;

            case Automation::none:
            case Automation::tempoSynced:
                plugin->processBlock (block, midi);
                break;
        }

        benchmark::ClobberMemory();
    }

    reportFrames (state, blocks.blockSize);
}

// The settings go in with each process call rather than being set beforehand, and stay at their
// defaults throughout.
void referenceEngine (benchmark::State& state)
{
    Blocks blocks ((int) state.range (0));
    ReferenceEngine reference;
    reference.prepare (sampleRate);
    const ChorusSettings settings;

    for (auto _ : state)
    {
        const auto start = blocks.next();
        reference.process (settings, blocks.in (0, start), blocks.in (1, start), blocks.out (0), blocks.out (1), blocks.blockSize);
        benchmark::ClobberMemory();
    }

    reportFrames (state, blocks.blockSize);
}

void frameworkChorus (benchmark::State& state)
{
    Blocks blocks ((int) state.range (0));
    juce::dsp::Chorus<float> chorus;
    vesmire::bench::preparePeerChorus (chorus, sampleRate, blocks.blockSize);

    for (auto _ : state)
    {
        const auto start = blocks.next();

        // The replacing context below overwrites its input, so the block is refilled first, and
        // that copy is timed too.
        for (int c = 0; c < 2; ++c)
            std::copy_n (blocks.in (c, start), blocks.blockSize, blocks.out (c));

        float* channels[] = { blocks.out (0), blocks.out (1) };
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t) blocks.blockSize);
        chorus.process (juce::dsp::ProcessContextReplacing<float> (block));
        benchmark::ClobberMemory();
    }

    reportFrames (state, blocks.blockSize);
}
} // namespace

// Each Arg becomes state.range (0), the block size, so every benchmark runs once with 64 frames
// and once with 512.
BENCHMARK (referenceEngine)->Name ("a/reference_engine")->Arg (64)->Arg (512);
// The second macro argument is only turned into text for a default name, which Name replaces; that
// is why the keyword static can stand there.
BENCHMARK_CAPTURE (engine, static, Automation::none)->Name ("b1/engine_static")->Arg (64)->Arg (512);
BENCHMARK_CAPTURE (engine, perBlock, Automation::lowCutEveryBlock)->Name ("b2/engine_lowcut_every_block")->Arg (64)->Arg (512);
BENCHMARK_CAPTURE (engine, perSample, Automation::cornersEverySample)->Name ("b3/engine_corners_every_sample")->Arg (64)->Arg (512);
BENCHMARK_CAPTURE (engine, tempo, Automation::tempoSynced)->Name ("b4/engine_tempo_synced")->Arg (64)->Arg (512);
BENCHMARK_CAPTURE (processor, static, Automation::none)->Name ("p1/processor_static")->Arg (64)->Arg (512);
BENCHMARK_CAPTURE (processor, perBlock, Automation::lowCutEveryBlock)->Name ("p2/processor_lowcut_every_block")->Arg (64)->Arg (512);
BENCHMARK_CAPTURE (processor, perSample, Automation::cornersEverySample)->Name ("p3/processor_corners_every_sample")->Arg (64)->Arg (512);
BENCHMARK_CAPTURE (processor, tempo, Automation::tempoSynced)->Name ("p4/processor_tempo_synced")->Arg (64)->Arg (512);
BENCHMARK (frameworkChorus)->Name ("c/juce_dsp_chorus_float")->Arg (64)->Arg (512);

namespace
{
// The processor needs the framework's message machinery; it lives as long as the program.
const juce::ScopedJuceInitialiser_GUI* framework = new juce::ScopedJuceInitialiser_GUI();
} // namespace

// The framework object above is created during static initialisation, before main begins, so it is
// ready when the processor benchmarks run.
BENCHMARK_MAIN();

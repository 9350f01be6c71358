// What a host pays for Vesmire, measured through the built bundle as a DAW loads it, next
// to the chorus written plainly and the framework's own chorus, in one interleaved run:
// round after round every candidate processes the same 48 kHz stereo audio in turn, and
// the calling thread's CPU time is read around each candidate's share of the round, so a
// busy machine slows all of them alike and the per-round figures can be compared. The
// input is copied and the parameter changes are made ready before the clock starts.
// Usage: vesmire_bundle_bench [ROUNDS] [--csv FILE] [--only TEXT]
//   the bundle: VESMIRE_VST3_BUNDLE, or the one built here; --csv also writes each candidate's
//   median and best for a summary to read; --only runs just the candidates whose names hold
//   TEXT, for a profiler such as callgrind to see one of them alone.

#include "BuiltBundle.h"
#include "PeerChorus.h"
#include "Vst3ParameterChanges.h"
#include "Vst3ParameterIds.h"
#include "Vst3Plugin.h"
#include "engine/ChorusEngine.h"
#include "support/ReferenceEngine.h"
#include "support/TestSignals.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace vesmire;
using namespace vesmire::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksPerRound = 16;
constexpr int framesPerRound = blockSize * blocksPerRound;

double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
}

/** A round's audio: one stereo buffer per block, refilled from the input before each turn. */
struct Blocks
{
    Blocks() : audio (2, framesPerRound) {}

    void refill (const Signal& input) { audio = input; }
    float* channel (int c, int frame) { return audio.channel (c) + frame; }

    Signal audio;
};

/** Parameter changes for every call of a round, made before the clock starts. */
using Changes = std::vector<IPtr<ParameterChanges>>;

Changes lowCutMoves (int calls, int& step, bool antialiasToo)
{
    Changes changes;

    for (int i = 0; i < calls; ++i)
    {
        auto c = owned (new ParameterChanges());
        int32 index = 0;
        ++step;
        c->addParameterData (Vst3ParameterIds::lowCut, index)->addPoint (0, (double) (step % 100) / 100.0, index);

        if (antialiasToo)
            c->addParameterData (Vst3ParameterIds::antialiasFrequency, index)->addPoint (0, (double) (step % 97) / 97.0, index);

        changes.push_back (c);
    }

    return changes;
}

/** One engine under measurement: runs a round, timing only the processing. */
struct Candidate
{
    std::string name;
    std::function<double (Blocks&)> runRound; // seconds spent
    std::vector<double> nsPerFrame = {};      // one figure per round
};

/** The bundle as a host runs it, its engine on the instruction set the environment allows. */
std::unique_ptr<Vst3Plugin> startBundle (IPluginFactory& factory, const char* instructionSet)
{
    if (instructionSet != nullptr)
        setenv ("VESMIRE_INSTRUCTION_SET", instructionSet, 1);

    auto plugin = std::make_unique<Vst3Plugin> (factory);
    unsetenv ("VESMIRE_INSTRUCTION_SET");

    if (plugin->start (sampleRate, blockSize) != kResultOk)
    {
        std::fprintf (stderr, "bundle-bench: the bundle would not start\n");
        std::exit (1);
    }

    return plugin;
}

/** Runs a bundle over the round in calls of callSize frames, each with its changes if any. */
double timeBundle (Vst3Plugin& plugin, Blocks& blocks, int callSize, const Changes& changes = {})
{
    std::vector<std::vector<float*>> calls;

    for (int frame = 0; frame < framesPerRound; frame += callSize)
        calls.push_back ({ blocks.channel (0, frame), blocks.channel (1, frame) });

    const auto start = threadSeconds();

    for (size_t i = 0; i < calls.size(); ++i)
        plugin.process (calls[i], callSize, changes.empty() ? nullptr : changes[i].get());

    return threadSeconds() - start;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main (int argc, char** argv)
{
    int rounds = 40;
    const char* csvPath = nullptr;
    std::string only;

    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--csv") == 0 && i + 1 < argc)
            csvPath = argv[++i];
        else if (std::strcmp (argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else if (std::atoi (argv[i]) > 0)
            rounds = std::atoi (argv[i]);
        else
        {
            std::fprintf (stderr, "usage: vesmire_bundle_bench [ROUNDS] [--csv FILE] [--only TEXT]\n");
            return 2;
        }
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    auto factory = owned (builtBundle().getFactory());

    auto widest = startBundle (*factory, nullptr);
    auto avx2 = startBundle (*factory, "avx2");
    auto sse2 = startBundle (*factory, "sse2");
    auto automated = startBundle (*factory, nullptr);
    auto inSixtyFours = startBundle (*factory, nullptr);
    auto inThirtyTwos = startBundle (*factory, nullptr);
    auto oneByOne = startBundle (*factory, nullptr);
    auto oneByOneMoved = startBundle (*factory, nullptr);

    ReferenceEngine plain;
    plain.prepare (sampleRate);
    ChorusEngine engineAlone;
    engineAlone.prepare (sampleRate);
    engineAlone.setSettings ({});
    juce::dsp::Chorus<float> peer;
    bench::preparePeerChorus (peer, sampleRate, blockSize);

    int step = 0;
    const auto widestName = std::string ("Vesmire, ") + ChorusEngine::nameOf (ChorusEngine::widestSupported()) + " loop (chosen at run time)";

    std::vector<Candidate> candidates {
        { "the chorus written plainly, per sample", [&] (Blocks& b) {
             const auto start = threadSeconds();

             for (int frame = 0; frame < framesPerRound; frame += blockSize)
                 plain.process ({}, b.channel (0, frame), b.channel (1, frame), b.channel (0, frame), b.channel (1, frame), blockSize);

             return threadSeconds() - start;
         } },
        { widestName, [&] (Blocks& b) { return timeBundle (*widest, b, blockSize); } },
        { "Vesmire, AVX2 loop", [&] (Blocks& b) { return timeBundle (*avx2, b, blockSize); } },
        { "Vesmire, SSE2 loop", [&] (Blocks& b) { return timeBundle (*sse2, b, blockSize); } },
        { "Vesmire, Low Cut moved every block", [&] (Blocks& b) { return timeBundle (*automated, b, blockSize, lowCutMoves (blocksPerRound, step, false)); } },
        { "Vesmire, 64-sample blocks", [&] (Blocks& b) { return timeBundle (*inSixtyFours, b, 64); } },
        { "Vesmire, 32-sample blocks", [&] (Blocks& b) { return timeBundle (*inThirtyTwos, b, 32); } },
        { "Vesmire, one-sample blocks, nothing moved", [&] (Blocks& b) { return timeBundle (*oneByOne, b, 1); } },
        { "Vesmire, one-sample blocks, Low Cut and Antialias moved every sample", [&] (Blocks& b) {
             return timeBundle (*oneByOneMoved, b, 1, lowCutMoves (framesPerRound, step, true));
         } },
        { "the engine alone, without the plug-in around it", [&] (Blocks& b) {
             const auto start = threadSeconds();

             for (int frame = 0; frame < framesPerRound; frame += blockSize)
                 engineAlone.process (b.channel (0, frame), b.channel (1, frame), b.channel (0, frame), b.channel (1, frame), blockSize);

             return threadSeconds() - start;
         } },
        { "juce::dsp::Chorus<float>", [&] (Blocks& b) {
             const auto start = threadSeconds();

             for (int frame = 0; frame < framesPerRound; frame += blockSize)
             {
                 float* channels[] = { b.channel (0, frame), b.channel (1, frame) };
                 juce::dsp::AudioBlock<float> block (channels, 2, (size_t) blockSize);
                 peer.process (juce::dsp::ProcessContextReplacing<float> (block));
             }

             return threadSeconds() - start;
         } },
    };

    const auto input = makeNoiseAndTones (2, framesPerRound, sampleRate, 42);
    Blocks blocks;

    for (int round = 0; round < rounds; ++round)
    {
        // Each round starts with another candidate, so none is always first or last.
        for (size_t i = 0; i < candidates.size(); ++i)
        {
            auto& candidate = candidates[(i + (size_t) round) % candidates.size()];

            if (candidate.name.find (only) == std::string::npos)
                continue;

            blocks.refill (input);
            candidate.nsPerFrame.push_back (candidate.runRound (blocks) * 1.0e9 / framesPerRound);
        }
    }

    std::printf ("%-72s %10s %10s\n", "engine (48 kHz stereo, blocks of 512), median of rounds", "ns/frame", "best");

    for (const auto& c : candidates)
        if (! c.nsPerFrame.empty())
            std::printf ("%-72s %10.1f %10.1f\n", c.name.c_str(), median (c.nsPerFrame), *std::min_element (c.nsPerFrame.begin(), c.nsPerFrame.end()));

    if (csvPath != nullptr)
    {
        if (auto* csv = std::fopen (csvPath, "w"))
        {
            std::fprintf (csv, "engine,median_ns_per_frame,best_ns_per_frame\n");

            for (const auto& c : candidates)
                if (! c.nsPerFrame.empty())
                    std::fprintf (csv, "\"%s\",%.3f,%.3f\n", c.name.c_str(), median (c.nsPerFrame), *std::min_element (c.nsPerFrame.begin(), c.nsPerFrame.end()));

            std::fclose (csv);
        }
        else
        {
            std::fprintf (stderr, "bundle-bench: cannot write %s\n", csvPath);
            return 1;
        }
    }

    if (! only.empty())
        return 0;

    const auto at = [&] (size_t i) { return median (candidates[i].nsPerFrame); };
    std::printf ("\nthe plain chorus costs %.2fx Vesmire as chosen at run time; Vesmire costs %.2fx the framework's chorus (AVX2 %.2fx, SSE2 %.2fx)\n",
                 at (0) / at (1), at (1) / at (10), at (2) / at (10), at (3) / at (10));
    std::printf ("Low Cut moved every block costs %+.1f%% against static; a one-sample block costs %.0f ns, %.0f ns with both corners moved\n",
                 (at (4) / at (1) - 1.0) * 100.0, at (7), at (8));
    std::printf ("per frame against blocks of 512: 64-sample blocks %.2fx, 32-sample blocks %.2fx, one-sample blocks %.1fx\n",
                 at (5) / at (1), at (6) / at (1), at (7) / at (1));
    return 0;
}

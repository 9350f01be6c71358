// The built bundle processing on one thread while the host's other thread does everything it
// may do meanwhile, and what it must not: save and restore the state, set values through the
// controller, and deactivate, set up and activate the plug-in again. Processing never waits
// for any of it and never runs on a half-prepared chorus; its output stays finite. Meant to
// run under ThreadSanitizer too (scripts/test-sanitizers.sh), which sees every thread of the
// plug-in's, its own message thread among them.

#include "BuiltBundle.h"
#include "HostRender.h"
#include "Vst3ParameterIds.h"

#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

using namespace Steinberg;
using namespace vesmire::test;
namespace ParamIds = vesmire::test::Vst3ParameterIds;

TEST (Concurrency, ProcessingNeverWaitsOrTearsWhileTheHostReconfigures)
{
    auto factory = owned (builtBundle().getFactory());
    Vst3Plugin plugin (*factory);
    ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);

    const Vst::ParamID moved[] = { ParamIds::depth, ParamIds::blend, ParamIds::lowCut, ParamIds::modRate, ParamIds::tempoScale, ParamIds::bypass };
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, nonFinite { 0 };

    std::thread processing ([&]
    {
        Vst::ProcessContext context {};
        context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid;
        context.tempo = 100.0;

        for (int n = 0; running; ++n)
        {
            const int32 length = n % 3 == 0 ? 1 : n % 3 == 1 ? 64 : announced;
            HostBlock block (n * 64L, length);
            std::vector<Point> points;

            for (size_t p = 0; p < std::size (moved); ++p)
                points.push_back ({ moved[p], n * 64L + (long) p % length, moved[p] == ParamIds::bypass ? (n % 11 == 0 ? 1.0 : 0.0) : std::fmod (0.37 * n + 0.1 * (double) p, 1.0) });

            auto changes = changesFor (points, n * 64L, length);
            block.data.inputParameterChanges = changes;
            block.data.processContext = &context;
            plugin.processor->process (block.data);

            for (const auto& channel : block.outputs)
                for (const auto sample : channel)
                    if (! std::isfinite (sample))
                        ++nonFinite;

            ++blocks;
        }
    });

    // Runs for a few seconds, and longer where a loaded machine (or a sanitizer) slowed the
    // threads below what they must reach; the hard limit only stops a hang.
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [start] { return std::chrono::steady_clock::now() - start; };
    int rounds = 0;

    while ((elapsed() < std::chrono::seconds (3) || rounds < 50 || blocks < 500) && elapsed() < std::chrono::minutes (2))
    {
        const auto state = plugin.getState();
        EXPECT_EQ (plugin.setState (state), kResultOk);
        plugin.controller->setParamNormalized (ParamIds::volume, (rounds % 10) / 10.0);

        if (rounds % 3 == 0)
        {
            plugin.processor->setProcessing (false);
            plugin.component->setActive (false);
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, rounds % 2 == 0 ? announced : 256, rounds % 2 == 0 ? sampleRate : 44100.0 };
            plugin.processor->setupProcessing (setup);
            plugin.component->setActive (true);
            plugin.processor->setProcessing (true);
        }

        runHostMessages (2);
        ++rounds;
    }

    running = false;
    processing.join();

    std::printf ("%d blocks while the host saved, restored and reconfigured %d times\n", blocks.load(), rounds);
    EXPECT_EQ (nonFinite.load(), 0);
    EXPECT_GE (blocks.load(), 500);
}

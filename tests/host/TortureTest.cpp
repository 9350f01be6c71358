// Treats the built bundle the way the roughest hosts do, and requires it to keep
// producing finite audio without crashing.

#include "Vst3ParameterChanges.h"
#include "BuiltBundle.h"
#include "Vst3ParameterIds.h"
#include "Vst3Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

using namespace Steinberg;
using namespace vesmire::test;

namespace
{
// Each getFactory call hands over a counted reference. owned adopts it without adding another, so
// the count drops again when the returned pointer goes out of scope.
IPtr<IPluginFactory> factory() { return owned (builtBundle().getFactory()); }

constexpr int maxBlock = 8192;

// Audio buffers at the full maxBlock size, reused for blocks of any shorter length. The plug-in
// gets the same pointers for input and output, so each process call overwrites what fill wrote.
struct Channels
{
    explicit Channels (int count) : data ((size_t) count, std::vector<float> (maxBlock))
    {
        // The pointers refer to storage inside data, so they are collected only once every channel
        // has its final size. Resizing a channel later, or copying the whole struct, would leave
        // them pointing at the wrong memory.
        for (auto& channel : data)
            pointers.push_back (channel.data());
    }

    void fill (std::mt19937& rng, int n)
    {
        std::uniform_real_distribution<float> level (-1.0f, 1.0f);

        for (auto& channel : data)
            for (int i = 0; i < n; ++i)
                channel[(size_t) i] = level (rng);
    }

    // Looks only at the first n samples, the part the last block covered. A block of 0 samples
    // passes, as there is nothing to check.
    bool finite (int n) const
    {
        for (const auto& channel : data)
            for (int i = 0; i < n; ++i)
                if (! std::isfinite (channel[(size_t) i]))
                    return false;

        return true;
    }

    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};
} // namespace

TEST (Vst3Torture, RatesBlockSizesAutomationBypassAndStateChurn)
{
    auto f = factory();
    Vst3Plugin plugin (*f);
    // A fixed seed keeps the sequence of draws the same from run to run, so a failing rate and
    // block number can be reached again.
    std::mt19937 rng (2026);
    // Both ends are included: a block may be empty, or fill the buffers to exactly maxBlock
    // samples.
    std::uniform_int_distribution<int> blockSize (0, maxBlock);
    std::uniform_real_distribution<double> normalised (0.0, 1.0);
    Channels channels (2);

    ASSERT_EQ (plugin.processor->canProcessSampleSize (Vst::kSample64), kResultFalse);
    Vst::ProcessSetup doublePrecision { Vst::kRealtime, Vst::kSample64, maxBlock, 48000.0 };
    EXPECT_EQ (plugin.processor->setupProcessing (doublePrecision), kResultFalse);

    auto stereo = Vst::SpeakerArr::kStereo;
    ASSERT_EQ (plugin.processor->setBusArrangements (&stereo, 1, &stereo, 1), kResultTrue);
    std::vector<char> savedState;

    // Every rate in turn, prepared again without being released in between.
    for (const auto rate : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 })
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, rate };
        ASSERT_EQ (plugin.processor->setupProcessing (setup), kResultTrue) << rate;
        ASSERT_EQ (plugin.component->setActive (true), kResultOk) << rate;
        plugin.processor->setProcessing (true);

        for (int block = 0; block < 40; ++block)
        {
            const auto n = blockSize (rng);
            channels.fill (rng, n);

            // Automation points inside the block, for a few parameters at a time.
            auto changes = owned (new ParameterChanges());

            for (int p = 0; p < 3; ++p)
            {
                int32 index = 0;
                // The three draws are independent, so one parameter can come up twice in a block.
                // The index written here is only an output and is overwritten by each addPoint
                // below.
                auto* queue = changes->addParameterData (Vst3ParameterIds::all[(size_t) rng() % std::size (Vst3ParameterIds::all)], index);

                // Offsets are drawn independently and not sorted, so a queue can hold them out of
                // order or twice. An empty block puts all points at 0, which also avoids a modulo
                // by zero.
                for (int point = 0; point < 4; ++point)
                    queue->addPoint (n > 0 ? (int32) ((size_t) rng() % (size_t) n) : 0, normalised (rng), index);
            }

            // Hits blocks 3, 10, 17, 24, 31 and 38. The odd ones send bypass off and the even ones
            // on, so it switches back and forth within each rate.
            if (block % 7 == 3)
            {
                int32 index = 0;
                changes->addParameterData (Vst3ParameterIds::bypass, index)->addPoint (0, block % 2 == 0 ? 1.0 : 0.0, index);
            }

            ASSERT_EQ (plugin.process (channels.pointers, n, changes), kResultOk) << rate << " Hz, block " << block << " of " << n;
            ASSERT_TRUE (channels.finite (n)) << rate << " Hz, block " << block << " of " << n;

            // The host saves and restores the state between blocks.
            if (block % 10 == 5)
                savedState = plugin.getState();

            // Saves fall on blocks 5, 15, 25 and 35 and restores on 9, 19, 29 and 39, so each
            // restore goes back four blocks, over automation that has arrived since.
            if (block % 10 == 9 && ! savedState.empty())
            {
                ASSERT_EQ (plugin.setState (savedState), kResultOk);
            }
        }
    }
}

TEST (Vst3Torture, HundredInstancesComeAndGo)
{
    auto f = factory();
    Channels channels (2);
    std::mt19937 rng (7);

    // Each instance is destroyed before the next is made. Those numbered 0, 10, 20 and so on also
    // process a block; the other ninety go away without ever being started.
    for (int i = 0; i < 100; ++i)
    {
        auto plugin = std::make_unique<Vst3Plugin> (*f);

        if (i % 10 == 0)
        {
            ASSERT_EQ (plugin->start (44100.0, 512), kResultOk);
            channels.fill (rng, 512);
            ASSERT_EQ (plugin->process (channels.pointers, 512), kResultOk);
            ASSERT_TRUE (channels.finite (512));
        }
    }
}

// Automation through the built bundle: every point a host sends reaches the sound at its own
// sample, so a block with points inside it sounds exactly as the same audio cut into blocks
// at each point, the points at their starts.

#include "BuiltBundle.h"
#include "HostRender.h"
#include "Vst3ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

using namespace Steinberg;
using namespace vesmire::test;
namespace ParamIds = vesmire::test::Vst3ParameterIds;

namespace
{
/** The blocks of blockLength over total samples, each cut again wherever a point falls. */
std::vector<int32> cutAtEveryPoint (long total, int32 blockLength, const std::vector<Point>& points)
{
    std::set<long> cuts;

    for (long start = 0; start < total; start += blockLength)
        cuts.insert (start);

    for (const auto& point : points)
        cuts.insert (point.at);

    cuts.insert (total);
    std::vector<int32> blocks;

    for (auto it = cuts.begin(); std::next (it) != cuts.end(); ++it)
        blocks.push_back (static_cast<int32> (*std::next (it) - *it));

    return blocks;
}

Render play (IPluginFactory& factory, const std::vector<int32>& blocks, const std::vector<Point>& points)
{
    Vst3Plugin plugin (factory);
    EXPECT_EQ (plugin.start (sampleRate, announced), kResultOk);
    return renderInBlocks (plugin, blocks, points);
}

/** How many samples of two renders differ, and by how much at most; printed for the record. */
void report (const char* what, const Render& inBlocks, const Render& cut)
{
    long differing = 0;
    double largest = 0.0;

    for (const auto* pair : { &inBlocks.left, &inBlocks.right })
    {
        const auto& other = pair == &inBlocks.left ? cut.left : cut.right;

        for (size_t i = 0; i < pair->size() && i < other.size(); ++i)
        {
            if ((*pair)[i] != other[i])
                ++differing;

            largest = std::max (largest, (double) std::abs ((*pair)[i] - other[i]));
        }
    }

    std::printf ("sample-accurate automation, %s: %ld samples differ from the host that cuts its blocks at each point, largest difference %g\n",
                 what, differing, largest);
}
} // namespace

TEST (SampleAccurateAutomation, PointsInsideABlockSoundAsBlocksCutAtEachPoint)
{
    auto factory = owned (builtBundle().getFactory());

    struct Case
    {
        const char* name;
        int32 blockLength;
        std::vector<Point> points;
    };

    const Case cases[] = {
        // Two points in a 512-sample block, once the delay lines hear the input.
        { "two points in a block", 512, { { ParamIds::depth, 4096 + 100, 0.9 }, { ParamIds::depth, 4096 + 300, 0.1 } } },
        // Every parameter, the bypass too, several points a block, at its first and last samples among them.
        { "every parameter", 512,
          { { ParamIds::modRate, 0, 0.9 }, { ParamIds::depth, 17, 1.0 }, { ParamIds::lowCut, 511, 0.6 }, { ParamIds::blend, 512, 0.9 },
            { ParamIds::volume, 700, 0.2 }, { ParamIds::tempoScale, 800, 0.3 }, { ParamIds::lfoPhase, 900, 0.0 },
            { ParamIds::antialiasFrequency, 1000, 0.2 }, { ParamIds::crossoverLevel, 1001, 1.0 }, { ParamIds::sine, 1500, 0.0 },
            { ParamIds::triangle, 1500, 1.0 }, { ParamIds::bypass, 2100, 1.0 }, { ParamIds::bypass, 2150, 0.0 },
            { ParamIds::depth, 2600, 0.0 }, { ParamIds::depth, 2601, 0.5 }, { ParamIds::depth, 2602, 0.0 }, { ParamIds::modRate, 3071, 0.1 } } },
        // Long blocks, their points all over.
        { "blocks of 4096", 4096,
          { { ParamIds::blend, 333, 0.1 }, { ParamIds::blend, 1999, 0.8 }, { ParamIds::lowCut, 2500, 0.4 }, { ParamIds::volume, 4095, 0.9 },
            { ParamIds::antialiasFrequency, 5000, 0.05 }, { ParamIds::depth, 6001, 0.7 } } },
    };

    for (const auto& c : cases)
    {
        const long total = 8192;
        const auto inBlocks = play (*factory, blocksOf (total, c.blockLength), c.points);
        const auto cut = play (*factory, cutAtEveryPoint (total, c.blockLength, c.points), c.points);
        report (c.name, inBlocks, cut);
        EXPECT_TRUE (inBlocks == cut) << c.name;
    }
}

TEST (SampleAccurateAutomation, BypassedStretchesPassTheInputAndTheChorusWaits)
{
    // Bypassed from sample 1000 to 3000: the input passes unchanged there, and afterwards the
    // chorus goes on where it stood, as a host hears it that stops calling the plug-in.
    auto factory = owned (builtBundle().getFactory());
    const std::vector<Point> points = { { ParamIds::bypass, 1000, 1.0 }, { ParamIds::bypass, 3000, 0.0 } };
    const auto heard = play (*factory, blocksOf (4096, 512), points);

    for (long i = 1000; i < 3000; ++i)
    {
        ASSERT_EQ (heard.left[(size_t) i], signalAt (0, i)) << i;
        ASSERT_EQ (heard.right[(size_t) i], signalAt (1, i)) << i;
    }

    Vst3Plugin plugin (*factory);
    ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
    const auto before = renderInBlocks (plugin, { 1000 });
    HostBlock after (3000, 1096);
    ASSERT_EQ (plugin.processor->process (after.data), kResultTrue);

    EXPECT_TRUE (std::equal (before.left.begin(), before.left.end(), heard.left.begin()));
    EXPECT_TRUE (std::equal (after.outputs[0].begin(), after.outputs[0].end(), heard.left.begin() + 3000));
    EXPECT_TRUE (std::equal (after.outputs[1].begin(), after.outputs[1].end(), heard.right.begin() + 3000));
}

TEST (SampleAccurateAutomation, TheStateAndTheControllerHoldWhatTheHostAutomated)
{
    // Values that arrived only as points in process() are the plug-in's values everywhere:
    // saved with the state, and shown by another instance's controller after a restore.
    auto factory = owned (builtBundle().getFactory());
    Vst3Plugin automated (*factory);
    ASSERT_EQ (automated.start (sampleRate, announced), kResultOk);
    renderInBlocks (automated, blocksOf (2048, announced),
                    { { ParamIds::depth, 700, 0.25 }, { ParamIds::blend, 1500, 0.9 }, { ParamIds::triangle, 1900, 1.0 }, { ParamIds::bypass, 2000, 1.0 } });

    Vst3Plugin restored (*factory);
    ASSERT_EQ (restored.setState (automated.getState()), kResultOk);
    EXPECT_NEAR (restored.getNormalised (ParamIds::depth), 0.25, 1e-6);
    EXPECT_NEAR (restored.getNormalised (ParamIds::blend), 0.9, 1e-6);
    EXPECT_EQ (restored.getNormalised (ParamIds::triangle), 1.0);
    EXPECT_EQ (restored.getNormalised (ParamIds::bypass), 1.0);

    // And the restored bypass holds in the sound: the input passes unchanged.
    ASSERT_EQ (restored.start (sampleRate, announced), kResultOk);
    const auto heard = renderInBlocks (restored, { 512 });

    for (long i = 0; i < 512; ++i)
        ASSERT_EQ (heard.left[(size_t) i], signalAt (0, i)) << i;
}

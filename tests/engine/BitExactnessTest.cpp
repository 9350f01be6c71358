// The engine against the chorus written plainly, sample by sample: every output
// sample must carry the same bits, whatever the settings do between blocks.

#include "EngineHarness.h"
#include "support/ReferenceEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace vesmire;
using namespace vesmire::test;

namespace
{
constexpr double fs = 48000.0;

using InstructionSet = ChorusEngine::InstructionSet;

struct Scenario
{
    const char* name;
    int channels;
    std::vector<int> blockSizes; // cycled through
    SettingsChanges changes;     // before every block of both engines
};

void expectEngineMatchesReference (InstructionSet instructionSet, const Scenario& s, int length = 3 * 48000)
{
    ChorusEngine engine;
    engine.useInstructionSet (instructionSet);
    ASSERT_EQ (engine.getInstructionSet(), instructionSet);
    ReferenceEngine reference;
    engine.prepare (fs);
    reference.prepare (fs);

    const auto input = makeNoiseAndTones (s.channels, length, fs, 11, 0.9f);
    auto fromEngine = input;
    auto fromReference = input;
    ChorusSettings settings;

    for (int start = 0, block = 0; start < length; ++block)
    {
        const auto size = std::min (s.blockSizes[(size_t) block % s.blockSizes.size()], length - start);

        if (s.changes)
            s.changes (block, settings);

        engine.setSettings (settings);
        processBlock (engine, input, fromEngine, start, size);
        reference.process (settings, input.channel (0) + start, s.channels > 1 ? input.channel (1) + start : nullptr,
                           fromReference.channel (0) + start, s.channels > 1 ? fromReference.channel (1) + start : nullptr, size);
        start += size;
    }

    EXPECT_EQ (firstDifference (fromEngine, fromReference), -1) << s.name;
}

void sweepEverything (int step, ChorusSettings& settings)
{
    settings = settingsWith (sweepEveryParameter (step), settings);
    const HostTempo tempos[] = { HostTempo::absent(), HostTempo::at (90.0 + step % 50), HostTempo::unknown() };
    settings.hostTempo = tempos[(step / 30) % 3];
}
/** Every test runs on each instruction set the processor has. */
class BitExactness : public ::testing::TestWithParam<InstructionSet>
{
protected:
    void SetUp() override
    {
        if (! ChorusEngine::supports (GetParam()))
            GTEST_SKIP() << "this processor lacks the instruction set";
    }

    void expectEngineMatchesReference (const Scenario& s, int length = 3 * 48000)
    {
        ::expectEngineMatchesReference (GetParam(), s, length);
    }
};
} // namespace

INSTANTIATE_TEST_SUITE_P (EveryInstructionSet, BitExactness, ::testing::Values (InstructionSet::sse2, InstructionSet::avx2, InstructionSet::avx512),
                          [] (const auto& set)
                          {
                              // Test names take letters and digits only.
                              std::string name = ChorusEngine::nameOf (set.param);
                              name.erase (std::remove (name.begin(), name.end(), '-'), name.end());
                              return name;
                          });

TEST_P (BitExactness, StaticSettingsStereoAndMono)
{
    expectEngineMatchesReference ({ "stereo defaults", 2, { 512 }, {} });
    expectEngineMatchesReference ({ "mono defaults", 1, { 512 }, {} });
    expectEngineMatchesReference ({ "stereo odd blocks", 2, { 1, 7, 64, 4096, 0, 333 }, [] (int block, ChorusSettings& s)
                                    {
                                        if (block == 0)
                                            s = settingsWith ({ { ParameterIDs::depth, 3000.0f }, { ParameterIDs::antialiasFrequency, 7000.0f }, { ParameterIDs::lowCut, 400.0f } });
                                    } });
}

TEST_P (BitExactness, SettingsMovedEveryBlock)
{
    for (const auto channels : { 1, 2 })
        expectEngineMatchesReference ({ "per block", channels, { 64, 512, 128 }, sweepEverything });
}

TEST_P (BitExactness, SettingsMovedEverySample)
{
    for (const auto channels : { 1, 2 })
        expectEngineMatchesReference ({ "per sample", channels, { 1 }, sweepEverything }, 48000);
}

TEST_P (BitExactness, TempoSyncWithTempoChanges)
{
    for (const auto channels : { 1, 2 })
    {
        expectEngineMatchesReference ({ "tempo", channels, { 256, 100, 1 }, [] (int block, ChorusSettings& s)
                                        {
                                            s.tempoScale = (float) (2 + (block / 40) % 13);
                                            s.hostTempo = HostTempo::at (60.0 + (block / 37) * 17.5);
                                        } });
    }
}

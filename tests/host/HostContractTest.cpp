// The built bundle in the hands of a host that breaks the rules of processing, through
// the SDK's interfaces only: blocks longer than announced, calls out of order, buffers
// that are missing or wrong, parameter points out of place. Each break ends in a clear
// refusal, in silence, or in the output a well-behaved host gets, and never in a crash.

#include "BuiltBundle.h"
#include "HostRender.h"
#include "Vst3ParameterIds.h"

#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace vesmire::test;
namespace ParamIds = vesmire::test::Vst3ParameterIds;

namespace
{
/** What the host hears of one block of the announced length, sent with the changes given. */
Render playOneBlock (Vst3Plugin& plugin, Vst::IParameterChanges* changes)
{
    HostBlock block (0, announced);
    block.data.inputParameterChanges = changes;
    EXPECT_EQ (plugin.processor->process (block.data), kResultTrue);
    Render render;
    render.append (block);
    return render;
}

/** What a well-behaved host hears: it announces announcedLength, and sends no block longer. */
Render carefulHost (IPluginFactory& factory, int32 announcedLength, const std::vector<int32>& blocks, const std::vector<Point>& points = {})
{
    Vst3Plugin plugin (factory);
    EXPECT_EQ (plugin.start (sampleRate, announcedLength), kResultOk);
    return renderInBlocks (plugin, blocks, points);
}

Render reference (IPluginFactory& factory, long total, const std::vector<Point>& points = {})
{
    return carefulHost (factory, announced, blocksOf (total, announced), points);
}

Vst::ProcessSetup setupFor (int32 maxSamplesPerBlock, int32 sampleSize = Vst::kSample32)
{
    return { Vst::kRealtime, sampleSize, maxSamplesPerBlock, sampleRate };
}

/** Depth and Blend moved at points that fall on both sides of 512-sample boundaries. */
const std::vector<Point> automation = {
    { ParamIds::depth, 100, 0.7 },  { ParamIds::blend, 511, 0.9 },   { ParamIds::blend, 512, 0.2 },
    { ParamIds::depth, 1500, 0.1 }, { ParamIds::depth, 3000, 0.95 }, { ParamIds::blend, 4095, 0.6 },
};

/** Audio sent now is refused, and the host hears silence rather than its stale buffer. */
void expectRefusedInSilence (Vst3Plugin& plugin)
{
    HostBlock block (0, announced);
    EXPECT_EQ (plugin.processor->process (block.data), kResultFalse);
    EXPECT_TRUE (block.outputIs (0.0f));
}

struct Break
{
    const char* name;
    std::function<void (IPluginFactory&)> check;
};

const Break breaks[] = {
    { "ProcessBeforeSetupProcessing",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          expectRefusedInSilence (plugin);
      } },
    { "ProcessBeforeSetActive",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          auto setup = setupFor (announced);
          ASSERT_EQ (plugin.processor->setupProcessing (setup), kResultOk);
          expectRefusedInSilence (plugin);
      } },
    { "ProcessAfterSetActiveFalse",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          plugin.stop();
          expectRefusedInSilence (plugin);
      } },
    { "ProcessAfterTerminate",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          plugin.component->terminate();
          expectRefusedInSilence (plugin);
      } },
    { "MaxSamplesPerBlockOfZeroOrLess",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);

          for (const int32 length : { 0, -1, std::numeric_limits<int32>::min() })
          {
              auto setup = setupFor (length);
              EXPECT_EQ (plugin.processor->setupProcessing (setup), kInvalidArgument) << length;
          }

          // The plug-in is still as new: a real setup afterwards plays as it should.
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          EXPECT_TRUE (renderInBlocks (plugin, blocksOf (2048, announced)) == reference (factory, 2048));
      } },
    { "MaxSamplesPerBlockOfTwoToTheThirtyOne",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, std::numeric_limits<int32>::max()), kResultOk);
          const auto blocks = blocksOf (8192, 4096);
          EXPECT_TRUE (renderInBlocks (plugin, blocks, automation) == carefulHost (factory, 4096, blocks, automation));
      } },
    { "NegativeNumSamples",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          HostBlock block (0, announced);
          block.data.numSamples = -announced;
          EXPECT_EQ (plugin.processor->process (block.data), kInvalidArgument);
          EXPECT_TRUE (block.outputIs (untouched));
      } },
    { "BlocksLongerThanAnnounced",
      [] (IPluginFactory& factory)
      {
          // The framework applies a block's parameter changes where the block starts, so the
          // well-behaved host to compare with sends the very pieces the plug-in makes.
          for (const int32 length : { 513, 600, 1024, 2048, 4096, 8192 })
          {
              Vst3Plugin plugin (factory);
              ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
              const auto blocks = blocksOf (8192, length);
              EXPECT_TRUE (renderInBlocks (plugin, blocks, automation) == carefulHost (factory, announced, piecesOf (blocks, announced), automation))
                  << length << "-sample blocks";
          }
      } },
    { "BlockLongerThanAnnouncedWithoutBuses",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          HostBlock block (0, 8 * announced);
          block.data.numInputs = block.data.numOutputs = 0;
          EXPECT_EQ (plugin.processor->process (block.data), kResultTrue);
          EXPECT_TRUE (block.outputIs (untouched));
      } },
    { "NullBusArrays",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);

          for (const int32 length : { announced, 0 })
          {
              HostBlock noInputs (0, length), noOutputs (0, length);
              noInputs.data.inputs = nullptr;
              noOutputs.data.outputs = nullptr;
              EXPECT_EQ (plugin.processor->process (noInputs.data), kInvalidArgument) << length;
              EXPECT_EQ (plugin.processor->process (noOutputs.data), kInvalidArgument) << length;
              EXPECT_TRUE (noInputs.outputIs (untouched));
          }
      } },
    { "NullChannelArray",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          HostBlock block (0, announced);
          block.inputBus.channelBuffers32 = nullptr;
          plugin.processor->process (block.data);
          EXPECT_TRUE (block.outputIs (0.0f));
      } },
    { "NullChannelPointer",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          HostBlock block (0, announced);
          block.inputPointers[1] = nullptr;
          plugin.processor->process (block.data);
          EXPECT_TRUE (block.outputIs (0.0f));
      } },
    { "FewerChannelsThanTheArrangement",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          HostBlock block (0, announced);
          block.inputBus.numChannels = 1;
          plugin.processor->process (block.data);
          EXPECT_TRUE (block.outputIs (0.0f));
      } },
    { "NegativeChannelCount",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          HostBlock block (0, announced);
          block.inputBus.numChannels = -2;
          EXPECT_EQ (plugin.processor->process (block.data), kInvalidArgument);
          EXPECT_TRUE (block.outputIs (untouched));
      } },
    { "MoreBusesThanThePlugInHas",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          HostBlock block (0, announced);
          Vst::AudioBusBuffers inputs[] = { block.inputBus, block.inputBus }, outputs[] = { block.outputBus, block.outputBus };
          block.data.inputs = inputs;
          block.data.outputs = outputs;
          block.data.numInputs = block.data.numOutputs = 2;
          plugin.processor->process (block.data);
          EXPECT_TRUE (block.outputIs (0.0f));
      } },
    { "SixtyFourBitSamplesAfterRefusingThem",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          EXPECT_EQ (plugin.processor->canProcessSampleSize (Vst::kSample64), kResultFalse);
          auto setup64 = setupFor (announced, Vst::kSample64);
          EXPECT_EQ (plugin.processor->setupProcessing (setup64), kResultFalse);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);

          std::vector<double> left (announced, 0.25), right (announced, -0.25), outLeft (announced, 7.0), outRight (announced, 7.0);
          std::vector<double*> in { left.data(), right.data() }, out { outLeft.data(), outRight.data() };
          HostBlock block (0, announced);
          block.inputBus.channelBuffers64 = in.data();
          block.outputBus.channelBuffers64 = out.data();
          block.data.symbolicSampleSize = Vst::kSample64;
          EXPECT_EQ (plugin.processor->process (block.data), kInvalidArgument);

          for (const auto* channel : { &outLeft, &outRight })
              for (const auto sample : *channel)
                  ASSERT_EQ (sample, 0.0);
      } },
    { "BusArrangementChangedWhileActive",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono;
          Vst::SpeakerArrangement monoIn = mono, monoOut = mono;
          EXPECT_EQ (plugin.processor->setBusArrangements (&monoIn, 1, &monoOut, 1), kResultFalse);
          EXPECT_TRUE (renderInBlocks (plugin, blocksOf (2048, announced)) == reference (factory, 2048));
      } },
    { "NullArrangementArrays",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          EXPECT_EQ (plugin.processor->setBusArrangements (nullptr, 1, nullptr, 1), kInvalidArgument);
          Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
          EXPECT_EQ (plugin.processor->setBusArrangements (&stereo, -1, &stereo, 1), kInvalidArgument);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          EXPECT_TRUE (renderInBlocks (plugin, blocksOf (2048, announced)) == reference (factory, 2048));
      } },
    { "BusDeactivatedWhileActive",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);

          // Without its output bus the plug-in still hears its input, but writes nothing.
          EXPECT_EQ (plugin.component->activateBus (Vst::kAudio, Vst::kOutput, 0, false), kResultTrue);
          HostBlock first (0, announced);
          plugin.processor->process (first.data);
          EXPECT_TRUE (first.outputIs (untouched));
          EXPECT_EQ (plugin.component->activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultTrue);

          // Without its input bus it hears silence: what follows is the chorus's own tail.
          EXPECT_EQ (plugin.component->activateBus (Vst::kAudio, Vst::kInput, 0, false), kResultTrue);
          HostBlock second (announced, announced);
          plugin.processor->process (second.data);

          Vst3Plugin careful (factory);
          ASSERT_EQ (careful.start (sampleRate, announced), kResultOk);
          HostBlock heard (0, announced), silent (announced, announced);
          std::fill (silent.inputs[0].begin(), silent.inputs[0].end(), 0.0f);
          std::fill (silent.inputs[1].begin(), silent.inputs[1].end(), 0.0f);
          careful.processor->process (heard.data);
          careful.processor->process (silent.data);
          EXPECT_TRUE (second.outputs == silent.outputs);
      } },
    { "SetupProcessingWhileActiveWithALongerBlock",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          auto setup = setupFor (4096);
          ASSERT_EQ (plugin.processor->setupProcessing (setup), kResultOk);
          const auto blocks = blocksOf (8192, 4096);
          EXPECT_TRUE (renderInBlocks (plugin, blocks, automation) == carefulHost (factory, 4096, blocks, automation));
      } },
    { "PointsOutOfOrder",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          auto changes = owned (new ParameterChanges());
          int32 index = 0;
          auto* queue = changes->addParameterData (ParamIds::depth, index);
          queue->addPoint (300, 0.9, index);
          queue->addPoint (100, 0.1, index);

          // The host meant 0.9 last: the point at 300 is the later one.
          EXPECT_TRUE (playOneBlock (plugin, changes) == reference (factory, announced, { { ParamIds::depth, 100, 0.1 }, { ParamIds::depth, 300, 0.9 } }));
      } },
    { "PointsOutsideTheBlock",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          auto changes = owned (new ParameterChanges());
          int32 index = 0;
          changes->addParameterData (ParamIds::depth, index)->addPoint (-40, 0.8, index);
          changes->addParameterData (ParamIds::blend, index)->addPoint (announced + 100, 0.3, index);

          // Held to the block: at its first and its last sample.
          EXPECT_TRUE (playOneBlock (plugin, changes) == reference (factory, announced, { { ParamIds::depth, 0, 0.8 }, { ParamIds::blend, announced - 1, 0.3 } }));
      } },
    { "ParameterFlushWithoutAudio",
      [] (IPluginFactory& factory)
      {
          Vst3Plugin plugin (factory);
          auto changes = owned (new ParameterChanges());
          int32 index = 0;
          changes->addParameterData (ParamIds::depth, index)->addPoint (0, 0.75, index);
          Vst::ProcessData flush;
          flush.inputParameterChanges = changes;
          EXPECT_EQ (plugin.processor->process (flush), kResultTrue);

          // The value arrived: the first block plays with it.
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          EXPECT_TRUE (renderInBlocks (plugin, { announced }) == reference (factory, announced, { { ParamIds::depth, 0, 0.75 } }));
      } },
};

class HostContract : public ::testing::TestWithParam<Break>
{
};

void PrintTo (const Break& row, std::ostream* out) { *out << row.name; }
} // namespace

TEST_P (HostContract, EndsInRefusalSilenceOrTheRightOutput)
{
    auto factory = owned (builtBundle().getFactory());
    GetParam().check (*factory);
}

INSTANTIATE_TEST_SUITE_P (Breaks, HostContract, ::testing::ValuesIn (breaks),
                          [] (const ::testing::TestParamInfo<Break>& row) { return std::string (row.param.name); });

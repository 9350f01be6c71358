// The built bundle in the hands of hosts that lie, race, or pull the plug-in away at the
// worst moment, through the SDK's interfaces only. Each ends in the output a careful host
// gets, in silence, or in a clean refusal, within moments, and never in a crash; the racing
// ones are meant for ThreadSanitizer and AddressSanitizer too (scripts/test-sanitizers.sh).

#include "BuiltBundle.h"
#include "HostRender.h"
#if VESMIRE_TEST_FAILS_ALLOCATIONS
    #include "support/AllocationCounter.h"
#endif
#include "Vst3ParameterIds.h"

#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
    #define NOMINMAX
    #include <windows.h>
#else
    #include "editor/X11HostWindow.h"

    #include <sys/mman.h>
    #include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace vesmire::test;
namespace ParamIds = vesmire::test::Vst3ParameterIds;
using namespace std::chrono_literals;

namespace
{
/** A queue that says it holds `claimed` points and gives only the ones it has, counting how
    often it is asked. */
class LyingQueue : public RefCounted<Vst::IParamValueQueue>
{
public:
    LyingQueue (Vst::ParamID parameter, int32 claimedCount, std::vector<std::pair<int32, Vst::ParamValue>> given)
        : id (parameter), claimed (claimedCount), points (std::move (given))
    {
    }

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return claimed; }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        ++reads;

        if (index < 0 || index >= (int32) points.size())
            return kInvalidArgument;

        sampleOffset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultOk;
    }

    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32& index) override
    {
        index = -1;
        return kResultFalse;
    }

    std::atomic<long> reads { 0 };

private:
    Vst::ParamID id;
    int32 claimed;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

/** Queues exactly as a test lays them out, several for one parameter if it likes. */
class RawChanges : public RefCounted<Vst::IParameterChanges>
{
public:
    void add (IPtr<Vst::IParamValueQueue> queue) { queues.push_back (std::move (queue)); }

    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[(size_t) index].get() : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32& index) override
    {
        index = -1;
        return nullptr;
    }

private:
    std::vector<IPtr<Vst::IParamValueQueue>> queues;
};

constexpr int32 lyingCount = std::numeric_limits<int32>::max() - 1;

/** Runs a host's calls on a thread of their own, and fails where they have not come back
    within the limit: a plug-in that hangs takes the thread with it, so the program ends there. */
void finishesWithin (std::chrono::seconds limit, const std::string& what, const std::function<void()>& calls)
{
    auto done = std::make_shared<std::atomic<bool>> (false);
    std::thread worker ([calls, done] { calls(); *done = true; });
    const auto until = std::chrono::steady_clock::now() + limit;

    while (! *done && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for (10ms);

    if (! *done)
    {
        ADD_FAILURE() << what << " did not come back within " << limit.count() << " s";
        std::fflush (stdout);
        std::_Exit (1);
    }

    worker.join();
}

/** What a host hears of blocks of the announced length, each sent with the context given and
    the changes made for it. */
Render play (Vst3Plugin& plugin, int blocks, Vst::ProcessContext* context,
             const std::function<IPtr<Vst::IParameterChanges> (int)>& changesFor = {})
{
    Render render;

    for (int b = 0; b < blocks; ++b)
    {
        HostBlock block (b * (long) announced, announced);
        auto changes = changesFor ? changesFor (b) : IPtr<Vst::IParameterChanges> {};
        block.data.inputParameterChanges = changes;
        block.data.processContext = context;
        EXPECT_EQ (plugin.processor->process (block.data), kResultTrue) << "block " << b;
        render.append (block);
    }

    return render;
}

/** A well-behaved host's render at these points, each in the block it falls in. */
Render carefulHost (IPluginFactory& factory, long total, const std::vector<Point>& points)
{
    Vst3Plugin plugin (factory);
    EXPECT_EQ (plugin.start (sampleRate, announced), kResultOk);
    return renderInBlocks (plugin, blocksOf (total, announced), points);
}

IPtr<ParameterChanges> onePoint (Vst::ParamID id, int32 offset, Vst::ParamValue value)
{
    auto changes = owned (new ParameterChanges());
    int32 index = 0;
    changes->addParameterData (id, index)->addPoint (offset, value, index);
    return changes;
}

/** A block that carries only points: a host flushing parameters. */
tresult flush (Vst3Plugin& plugin, Vst::IParameterChanges* changes)
{
    Vst::ProcessData data;
    data.symbolicSampleSize = Vst::kSample32;
    data.inputParameterChanges = changes;
    return plugin.processor->process (data);
}

Vst::ProcessContext tempoContext (double bpm, bool tempoValid = true)
{
    Vst::ProcessContext context {};
    context.state = Vst::ProcessContext::kPlaying | (tempoValid ? Vst::ProcessContext::kTempoValid : 0);
    context.tempo = bpm;
    context.sampleRate = sampleRate;
    return context;
}

/** Channel pointers the way a host keeps them, ending right where the memory the host owns
    ends: a read of one more is a crash, not a quiet wrong value. */
class ChannelArrayAtPageEnd
{
public:
    explicit ChannelArrayAtPageEnd (std::vector<float*> channels)
    {
#if defined(_WIN32)
        SYSTEM_INFO system {};
        GetSystemInfo (&system);
        const auto page = (size_t) system.dwPageSize;
        memory = VirtualAlloc (nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        DWORD previous = 0;
        VirtualProtect (static_cast<char*> (memory) + page, page, PAGE_NOACCESS, &previous);
#else
        const auto page = (size_t) sysconf (_SC_PAGESIZE);
        memory = mmap (nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        mprotect (static_cast<char*> (memory) + page, page, PROT_NONE);
#endif
        pointers = reinterpret_cast<float**> (static_cast<char*> (memory) + page) - channels.size();
        std::copy (channels.begin(), channels.end(), pointers);
        size = 2 * page;
    }

    ~ChannelArrayAtPageEnd()
    {
#if defined(_WIN32)
        VirtualFree (memory, 0, MEM_RELEASE);
#else
        munmap (memory, size);
#endif
    }

    float** pointers;

private:
    void* memory;
    size_t size;
};

struct Hostile
{
    const char* name;
    std::function<void (IPluginFactory&)> check;
};

const Hostile hostiles[] = {
    { "LyingPointCount",
      [] (IPluginFactory& factory)
      {
          // The queue claims two thousand million points and gives one.
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          std::vector<IPtr<LyingQueue>> queues;
          Render heard;

          finishesWithin (20s, "eight blocks with a lying point count", [&]
          {
              heard = play (plugin, 8, nullptr, [&] (int)
              {
                  auto changes = owned (new RawChanges());
                  queues.push_back (owned (new LyingQueue (ParamIds::depth, lyingCount, { { 100, 0.9 } })));
                  changes->add (queues.back());
                  return IPtr<Vst::IParameterChanges> (changes);
              });
          });

          std::vector<Point> points;

          for (long b = 0; b < 8; ++b)
              points.push_back ({ ParamIds::depth, b * announced + 100, 0.9 });

          EXPECT_TRUE (heard == carefulHost (factory, 8 * announced, points));

          // What a block asks of a queue is bounded, whatever it claims.
          for (const auto& queue : queues)
              EXPECT_LE (queue->reads.load(), 1100);
      } },
    { "UnsortedAndDuplicatePoints",
      [] (IPluginFactory& factory)
      {
          // Out of order, two at one place, a second queue for one parameter, and a queue out
          // of order that lies about its count after a first one that is out of order too.
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          auto changes = owned (new RawChanges());
          changes->add (owned (new LyingQueue (ParamIds::blend, 3, { { 300, 0.2 }, { 100, 0.7 }, { 300, 0.9 } })));
          changes->add (owned (new LyingQueue (ParamIds::depth, lyingCount, { { 400, 0.3 }, { 50, 0.6 } })));
          changes->add (owned (new LyingQueue (ParamIds::depth, 1, { { 400, 0.1 } })));
          Render heard;

          finishesWithin (20s, "a block with unsorted points and a lying count", [&] { heard = play (plugin, 1, nullptr, [&] (int) { return changes; }); });

          // At one place, the point the host gave later lands later.
          EXPECT_TRUE (heard == carefulHost (factory, announced, { { ParamIds::depth, 50, 0.6 }, { ParamIds::blend, 100, 0.7 },
                                                                   { ParamIds::blend, 300, 0.2 }, { ParamIds::blend, 300, 0.9 },
                                                                   { ParamIds::depth, 400, 0.3 }, { ParamIds::depth, 400, 0.1 } }));
      } },
    { "PointsInRefusedBlocks",
      [] (IPluginFactory& factory)
      {
          // A host sends a value once; a block refused must not lose it.
          Vst3Plugin plugin (factory);
          const IPtr<ParameterChanges> points[] = { onePoint (ParamIds::depth, 10, 0.9), onePoint (ParamIds::blend, 20, 0.8),
                                                    onePoint (ParamIds::lowCut, 30, 0.5), onePoint (ParamIds::volume, 0, 0.25) };
          HostBlock beforeSetup (0, announced);
          beforeSetup.data.inputParameterChanges = points[0];
          EXPECT_EQ (plugin.processor->process (beforeSetup.data), kResultFalse);

          Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, announced, sampleRate };
          ASSERT_EQ (plugin.processor->setupProcessing (setup), kResultOk);
          HostBlock beforeActive (0, announced);
          beforeActive.data.inputParameterChanges = points[1];
          EXPECT_EQ (plugin.processor->process (beforeActive.data), kResultFalse);

          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          std::vector<double> left (announced, 0.25), right (announced, -0.25), outLeft (announced), outRight (announced);
          std::vector<double*> in { left.data(), right.data() }, out { outLeft.data(), outRight.data() };
          HostBlock wrongSize (0, announced);
          wrongSize.inputBus.channelBuffers64 = in.data();
          wrongSize.outputBus.channelBuffers64 = out.data();
          wrongSize.data.symbolicSampleSize = Vst::kSample64;
          wrongSize.data.inputParameterChanges = points[2];
          EXPECT_EQ (plugin.processor->process (wrongSize.data), kInvalidArgument);

          HostBlock negative (0, announced);
          negative.data.numSamples = -7;
          negative.data.inputParameterChanges = points[3];
          EXPECT_EQ (plugin.processor->process (negative.data), kInvalidArgument);

          EXPECT_TRUE (renderInBlocks (plugin, blocksOf (2 * announced, announced))
                       == carefulHost (factory, 2 * announced, { { ParamIds::depth, 0, 0.9 }, { ParamIds::blend, 0, 0.8 },
                                                                 { ParamIds::lowCut, 0, 0.5 }, { ParamIds::volume, 0, 0.25 } }));
      } },
    { "FlushFromAnotherThread",
      [] (IPluginFactory& factory)
      {
          // One thread processes while another flushes values, as no host should; then, with
          // the processing stopped, a last flush from that other thread lands as any would.
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          auto context = tempoContext (120.0);
          std::atomic<bool> running { true };
          std::atomic<int> flushes { 0 };

          std::thread flushing ([&]
          {
              for (int n = 0; running || n < 200; ++n)
              {
                  auto changes = owned (new ParameterChanges());
                  int32 index = 0;
                  changes->addParameterData (ParamIds::depth, index)->addPoint (0, std::fmod (0.37 * n, 1.0), index);
                  changes->addParameterData (ParamIds::blend, index)->addPoint (0, std::fmod (0.11 * n, 1.0), index);
                  EXPECT_EQ (flush (plugin, changes), kResultTrue);
                  ++flushes;
              }
          });

          for (int b = 0; b < 3000 || flushes < 200; ++b)
              play (plugin, 1, &context);

          running = false;
          flushing.join();

          std::thread last ([&] {
              auto changes = owned (new ParameterChanges());
              int32 index = 0;
              changes->addParameterData (ParamIds::depth, index)->addPoint (0, 0.25, index);
              changes->addParameterData (ParamIds::blend, index)->addPoint (0, 0.8, index);
              EXPECT_EQ (flush (plugin, changes), kResultTrue);
          });
          last.join();

          // Prepared again, the plug-in forgets what it heard: what follows is a fresh one's at those values.
          plugin.stop();
          ASSERT_EQ (plugin.start (sampleRate, announced), kResultOk);
          Vst3Plugin fresh (factory);
          ASSERT_EQ (fresh.start (sampleRate, announced), kResultOk);
          auto changes = owned (new ParameterChanges());
          int32 index = 0;
          changes->addParameterData (ParamIds::depth, index)->addPoint (0, 0.25, index);
          changes->addParameterData (ParamIds::blend, index)->addPoint (0, 0.8, index);
          EXPECT_EQ (flush (fresh, changes), kResultTrue);
          EXPECT_TRUE (play (plugin, 4, &context) == play (fresh, 4, &context));
      } },
    { "LayoutChangeMidBlock",
      [] (IPluginFactory& factory)
      {
          // The host's processing thread sends mono blocks, its other thread switches the
          // plug-in between mono and stereo, deactivating it around each switch as it should,
          // but while a block is in progress; two more threads keep the processor busy, so the
          // processing thread is often interrupted inside a block. The host's channel arrays
          // end where its memory does.
          Vst3Plugin plugin (factory);
          ASSERT_EQ (plugin.start (sampleRate, announced, 1), kResultOk);
          std::vector<float> in (64, 0.25f), out (64);
          ChannelArrayAtPageEnd inputs ({ in.data() }), outputs ({ out.data() });
          std::atomic<bool> running { true };
          std::atomic<long> blocks { 0 }, switches { 0 }, nonFinite { 0 };

          std::vector<std::thread> busy;

          for (int t = 0; t < 2; ++t)
              busy.emplace_back ([&]
              {
                  for (volatile long spin = 0; running; spin = spin + 1)
                  {
                  }
              });

          std::thread switching ([&]
          {
              for (int n = 0; running; ++n)
              {
                  Vst::SpeakerArrangement arrangement = n % 2 == 0 ? Vst::SpeakerArr::kStereo : Vst::SpeakerArr::kMono;
                  Vst::SpeakerArrangement inArrangement = arrangement, outArrangement = arrangement;
                  plugin.component->setActive (false);
                  plugin.processor->setBusArrangements (&inArrangement, 1, &outArrangement, 1);
                  plugin.component->setActive (true);
                  ++switches;
              }
          });

          const auto until = std::chrono::steady_clock::now() + 3s;

          while (std::chrono::steady_clock::now() < until || switches < 100)
          {
              Vst::AudioBusBuffers inBus {}, outBus {};
              inBus.numChannels = outBus.numChannels = 1;
              inBus.channelBuffers32 = inputs.pointers;
              outBus.channelBuffers32 = outputs.pointers;
              Vst::ProcessData data;
              data.symbolicSampleSize = Vst::kSample32;
              data.numSamples = 64;
              data.numInputs = data.numOutputs = 1;
              data.inputs = &inBus;
              data.outputs = &outBus;
              plugin.processor->process (data);

              for (const auto sample : out)
                  nonFinite += std::isfinite (sample) ? 0 : 1;

              ++blocks;
          }

          running = false;
          switching.join();

          for (auto& thread : busy)
              thread.join();

          std::printf ("%ld mono blocks while the host switched the layout %ld times\n", blocks.load(), switches.load());
          EXPECT_EQ (nonFinite.load(), 0);
      } },
    { "TempoThatIsNoNumber",
      [] (IPluginFactory& factory)
      {
          // At "Quarter", a tempo that is no finite number is no tempo: the Rate knob sets the
          // sweep, as for a host that gives none. A tempo of 0 holds it still.
          const auto atQuarter = [&] (Vst::ProcessContext context)
          {
              Vst3Plugin plugin (factory);
              EXPECT_EQ (plugin.start (sampleRate, announced), kResultOk);
              return play (plugin, 16, &context, [] (int b)
              {
                  auto changes = owned (new ParameterChanges());
                  int32 index = 0;

                  if (b == 0)
                  {
                      changes->addParameterData (ParamIds::tempoScale, index)->addPoint (0, 3.0 / 13.0, index);
                      changes->addParameterData (ParamIds::depth, index)->addPoint (0, 0.9, index);
                  }

                  return IPtr<Vst::IParameterChanges> (changes);
              });
          };

          const auto noTempo = atQuarter (tempoContext (120.0, false));
          const auto stopped = atQuarter (tempoContext (0.0));
          ASSERT_FALSE (noTempo == stopped);

          for (const auto tempo : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity() })
              EXPECT_TRUE (atQuarter (tempoContext (tempo)) == noTempo) << "at a tempo of " << tempo;
      } },
#if ! defined(_WIN32)
    { "RemovedWhileItsWindowIsOpenAndTheHostAutomates",
      [] (IPluginFactory& factory)
      {
          // Again and again: the window open, the host automating every few milliseconds and
          // the plug-in's message thread following it, then the host stops and removes the
          // plug-in at once, window first, as DAWs do when a track is deleted.
          X11HostWindow window (450, 375);

          for (int round = 0; round < 12; ++round)
          {
              auto plugin = std::make_unique<Vst3Plugin> (factory);
              ASSERT_EQ (plugin->start (sampleRate, announced), kResultOk);
              auto view = owned (plugin->controller->createView (Vst::ViewType::kEditor));
              ASSERT_TRUE (view);
              ASSERT_EQ (view->setFrame (&window), kResultTrue);
              ASSERT_EQ (view->attached (reinterpret_cast<void*> (window.handle()), kPlatformTypeX11EmbedWindowID), kResultTrue);

              std::atomic<bool> running { true };
              std::atomic<int> blocks { 0 };
              std::thread processing ([&]
              {
                  auto context = tempoContext (100.0);

                  for (int b = 0; running; ++b)
                  {
                      play (*plugin, 1, &context, [b] (int)
                      {
                          auto changes = owned (new ParameterChanges());
                          int32 index = 0;

                          for (const auto id : ParamIds::all)
                              changes->addParameterData (id, index)->addPoint (b % announced, std::fmod (0.173 * b + id % 7 * 0.1, 1.0), index);

                          return IPtr<Vst::IParameterChanges> (changes);
                      });
                      ++blocks;
                      std::this_thread::sleep_for (1ms);
                  }
              });

              window.pumpUntil ([&] { return blocks >= 60 + round * 10; }, std::chrono::seconds (20));
              running = false;
              processing.join();

              view->removed();
              view->setFrame (nullptr);
              view = nullptr;
              plugin.reset();
              window.pumpUntil ([] { return false; }, std::chrono::milliseconds (round % 4));
          }
      } },
#endif
#if VESMIRE_TEST_FAILS_ALLOCATIONS
    { "PrepareThatThrows",
      [] (IPluginFactory& factory)
      {
          // The memory for the delay lines cannot be had when the host activates the plug-in:
          // it says so, stays silent, and activates when asked again.
          constexpr double rate = 44100.0;
          const auto delayLineBytes = (1 + (size_t) (rate * 50.0 / 1000.0)) * sizeof (double);
          Vst3Plugin plugin (factory);
          Vst::SpeakerArrangement in = Vst::SpeakerArr::kStereo, out = Vst::SpeakerArr::kStereo;
          ASSERT_EQ (plugin.processor->setBusArrangements (&in, 1, &out, 1), kResultTrue);
          Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, announced, rate };
          ASSERT_EQ (plugin.processor->setupProcessing (setup), kResultOk);
          plugin.component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
          plugin.component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

          {
              const ScopedAllocationFailure noMemory (delayLineBytes);
              EXPECT_EQ (plugin.component->setActive (true), kOutOfMemory);
              EXPECT_TRUE (noMemory.failed());
          }

          HostBlock refused (0, announced);
          EXPECT_EQ (plugin.processor->process (refused.data), kResultFalse);
          EXPECT_TRUE (refused.outputIs (0.0f));

          finishesWithin (20s, "activating again", [&]
          {
              plugin.component->setActive (false);
              EXPECT_EQ (plugin.component->setActive (true), kResultOk);
          });

          Vst3Plugin careful (factory);
          ASSERT_EQ (careful.start (rate, announced), kResultOk);
          EXPECT_TRUE (renderInBlocks (plugin, blocksOf (2048, announced)) == renderInBlocks (careful, blocksOf (2048, announced)));
      } },
#endif
};

class HostileHost : public ::testing::TestWithParam<Hostile>
{
};

void PrintTo (const Hostile& row, std::ostream* out) { *out << row.name; }
} // namespace

TEST_P (HostileHost, EndsInTheRightOutputSilenceOrARefusalAndNeverHangsOrCrashes)
{
    auto factory = owned (builtBundle().getFactory());
    GetParam().check (*factory);
}

INSTANTIATE_TEST_SUITE_P (Hosts, HostileHost, ::testing::ValuesIn (hostiles),
                          [] (const ::testing::TestParamInfo<Hostile>& row) { return std::string (row.param.name); });

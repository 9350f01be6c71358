// The built bundles hosted as DAWs host them, VST3 through the SDK's interfaces and LV2
// through lilv, with the audit library (RealtimeAudit.c) loaded first: every heap call, lock,
// wait and I/O call the plug-in makes on the processing thread while it is inside process()
// or run() is counted, in our code and in all it calls, the framework's included. Each case
// prints its counts and fails on any.

#include "AuditCounts.h"
#include "BuiltBundle.h"
#include "Vst3ParameterChanges.h"
#include "Vst3ParameterIds.h"
#include "Vst3Plugin.h"
#include "editor/X11HostWindow.h"
#include "tools/presets/Lv2Host.h"

#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <lv2/atom/forge.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace vesmire::test;
using vesmire::presets::Lv2Bundle;
using vesmire::presets::Lv2Instance;

namespace
{
constexpr double sampleRate = 48000.0;
// The block size the plug-in is told to expect. The tests go past it on purpose, up to longest.
constexpr int32 announced = 512;
constexpr int longest = 4096;

/** The audit library's functions, found in the program it was loaded into. */
struct Audit
{
    void (*enter)() = nullptr;
    void (*leave)() = nullptr;
    void (*reset)() = nullptr;
    int (*report) (VesmireAuditCall*, int) = nullptr;

    // The lookup runs once, on the first call. The tests make that call through loaded() before
    // they process, so the dlsym calls stay out of the counted stretch.
    static const Audit& get()
    {
        static const Audit audit = []
        {
            Audit found;
            // Looked up by name instead of linked, so the program also starts without the library;
            // the pointer is then null and loaded() reports it.
            found.enter = reinterpret_cast<void (*)()> (dlsym (RTLD_DEFAULT, "vesmire_audit_enter"));
            found.leave = reinterpret_cast<void (*)()> (dlsym (RTLD_DEFAULT, "vesmire_audit_leave"));
            found.reset = reinterpret_cast<void (*)()> (dlsym (RTLD_DEFAULT, "vesmire_audit_reset"));
            found.report = reinterpret_cast<int (*) (VesmireAuditCall*, int)> (dlsym (RTLD_DEFAULT, "vesmire_audit_report"));
            return found;
        }();

        return audit;
    }

    // The tests assert this first, since the other helpers call through the pointers unchecked.
    bool loaded() const { return enter != nullptr && leave != nullptr && reset != nullptr && report != nullptr; }
};

/** Counted only inside: what the plug-in does on the processing thread while the host waits for it. */
template <typename Call>
void inside (Call&& call)
{
    // Marks just the calling thread. Whatever the test itself needs, such as buffers, events or
    // messages, has to be made before this point, or its allocations would be charged to the
    // plug-in.
    Audit::get().enter();
    call();
    Audit::get().leave();
}

/** Prints the counts of a case and fails it on any. */
void expectNone (const std::string& situation)
{
    // Room for 128 functions, twice the 64 the audit library lists, so the report is not cut
    // short.
    VesmireAuditCall calls[128];
    const auto count = Audit::get().report (calls, 128);
    // Shares its index with kinds: totals[1] sums the locks.
    unsigned long totals[4] = {};
    const char* kinds[] = { "heap", "lock", "wait", "io" };
    std::string detail;

    for (int i = 0; i < count; ++i)
    {
        for (int k = 0; k < 4; ++k)
            if (std::string (calls[i].kind) == kinds[k])
                totals[k] += calls[i].count;

        detail += " " + std::string (calls[i].name) + " x" + std::to_string (calls[i].count);
    }

    std::printf ("realtime audit: %-62s heap %lu, locks %lu, waits %lu, io %lu%s\n", situation.c_str(), totals[0], totals[1], totals[2], totals[3],
                 detail.empty() ? "" : (" :" + detail).c_str());
    // count is the number of different functions, not of calls: 50 calls of malloc alone give 1,
    // and detail says "malloc x50".
    EXPECT_EQ (count, 0) << situation << ":" << detail;
    // Starts the next case of the same test from zero, even after a failure.
    Audit::get().reset();
}

// offset is the position in a longer signal, so signal (64, 64) carries on where signal (64, 0)
// ended. The two sines together stay within 0.5.
std::vector<float> signal (int length, int offset)
{
    std::vector<float> samples ((size_t) length);

    for (int i = 0; i < length; ++i)
        samples[(size_t) i] = 0.4f * (float) std::sin (0.01 * (offset + i)) + 0.1f * (float) std::sin (0.31 * (offset + i));

    return samples;
}

// --- VST3 ---------------------------------------------------------------------------

const Vst::ParamID everyParameter[] = {
    Vst3ParameterIds::modRate, Vst3ParameterIds::depth, Vst3ParameterIds::lowCut, Vst3ParameterIds::blend,
    Vst3ParameterIds::volume, Vst3ParameterIds::tempoScale, Vst3ParameterIds::lfoPhase, Vst3ParameterIds::antialiasFrequency,
    Vst3ParameterIds::crossoverLevel, Vst3ParameterIds::sine, Vst3ParameterIds::triangle, Vst3ParameterIds::bypass,
};

/** Points on every parameter, three in a block, made before the block is processed. */
IPtr<ParameterChanges> automationFor (int block, int32 length)
{
    auto changes = owned (new ParameterChanges());

    for (size_t p = 0; p < std::size (everyParameter); ++p)
    {
        int32 index = 0;
        // Gives the queue of this parameter, to which the three points below are added.
        auto* queue = changes->addParameterData (everyParameter[p], index);

        for (int point = 0; point < 3; ++point)
        {
            // The bypass only now and then, so the chorus mostly runs.
            const auto value = everyParameter[p] == Vst3ParameterIds::bypass ? (block % 7 == 3 && point == 1 ? 1.0 : 0.0)
                                                                              : std::fmod (0.137 * (block * 3 + point) + 0.05 * (double) p, 1.0);
            // The points fall at 0, 170 and 341 in a block of 512, and all at 0 in a block of one
            // sample. Values wrap into 0 to 1: block 1, point 2, p 3 gives 0.137 * 5 + 0.15 =
            // 0.835. The bypass goes on at the middle point of blocks 3, 10, 17 and so on, and off
            // again at the last point.
            queue->addPoint (length * point / 3, value, index);
        }
    }

    return changes;
}

/** One stereo block as a host hands it over, with its own buffers and a transport at 120 BPM. */
struct HostBlock
{
    // The right channel is shifted by 7 samples, so the two channels differ.
    explicit HostBlock (int32 length, int offset = 0)
        : left (signal (length, offset)), right (signal (length, offset + 7)), outLeft ((size_t) length), outRight ((size_t) length)
    {
        // From here on the object points into itself: data to the buses, the buses to the pointer
        // lists, those to the samples. A copy would still point at the original, so build a block
        // where it is used.
        inputs = { left.data(), right.data() };
        outputs = { outLeft.data(), outRight.data() };
        inputBus.numChannels = outputBus.numChannels = 2;
        inputBus.channelBuffers32 = inputs.data();
        outputBus.channelBuffers32 = outputs.data();
        // The flag marks the tempo as valid; a plug-in is not meant to read context.tempo without
        // it.
        context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid;
        context.tempo = 120.0;
        context.sampleRate = sampleRate;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = length;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        data.processContext = &context;
    }

    std::vector<float> left, right, outLeft, outRight;
    std::vector<float*> inputs, outputs;
    Vst::AudioBusBuffers inputBus {}, outputBus {};
    Vst::ProcessContext context {};
    // What the constructor does not set stays null or zero, so no events are passed in and no
    // output parameter changes are asked for.
    Vst::ProcessData data {};
};

void processCounted (Vst3Plugin& plugin, HostBlock& block, Vst::IParameterChanges* changes = nullptr)
{
    // Set again on each call, so a block without automation passes null and not the changes of an
    // earlier one.
    block.data.inputParameterChanges = changes;
    inside ([&] { plugin.processor->process (block.data); });
}

class RealtimeVst3 : public ::testing::Test
{
protected:
    // The factory and the plug-in are made on the test's own unmarked thread, so loading and
    // preparing are not counted. A failed assertion here skips the test body.
    void SetUp() override
    {
        ASSERT_TRUE (Audit::get().loaded()) << "run with the audit library first in LD_PRELOAD";
        Audit::get().reset();
        factory = owned (builtBundle().getFactory());
        plugin = std::make_unique<Vst3Plugin> (*factory);
        ASSERT_EQ (plugin->start (sampleRate, announced), kResultOk);
    }

    void TearDown() override
    {
        // The plug-in goes before the factory it was made from.
        plugin.reset();
        factory = nullptr;
    }

    /** Blocks of the given lengths on a thread of their own, as a host's processing thread,
        with automation if asked, until stop is set; counts what was processed. */
    std::thread processingThread (std::atomic<bool>& stop, std::atomic<int>& blocks, bool automated)
    {
        // The thread holds references to stop, blocks and the fixture. The caller has to set stop
        // and join before they go out of scope.
        return std::thread ([this, &stop, &blocks, automated]
        {
            // None exceeds what the plug-in was told at the start, so in these tests the load
            // comes from the other threads and not from overlong blocks.
            const int32 lengths[] = { 1, 32, 64, 200, 512 };

            for (int n = 0; ! stop; ++n)
            {
                const auto length = lengths[(size_t) n % std::size (lengths)];
                HostBlock block (length, n * 17);
                // Built on this same thread, but before it is marked, so these allocations do not
                // count. Without automation the empty pointer passes as null.
                auto changes = automated ? automationFor (n, length) : IPtr<ParameterChanges> {};
                processCounted (*plugin, block, changes);
                // Raised after the block is done, so the number printed with a case counts
                // finished blocks.
                ++blocks;
            }
        });
    }

    IPtr<IPluginFactory> factory;
    std::unique_ptr<Vst3Plugin> plugin;
};
} // namespace

// Checks the measuring itself. Without it, an audit that counted nothing would let the other tests
// pass.
TEST (RealtimeAudit, CountsWhatItShould)
{
    ASSERT_TRUE (Audit::get().loaded()) << "run with the audit library first in LD_PRELOAD";
    Audit::get().reset();

    // Allocates the vector object and its 100 ints, then frees both. The report lists functions
    // and not calls, so malloc and free make the 2 expected below.
    inside ([] { delete new std::vector<int> (100); });
    VesmireAuditCall calls[8];
    EXPECT_GE (Audit::get().report (calls, 8), 2) << "an allocation inside went uncounted";
    Audit::get().reset();

    delete new std::vector<int> (100);
    EXPECT_EQ (Audit::get().report (calls, 8), 0) << "an allocation outside was counted";
}

TEST_F (RealtimeVst3, BlocksOfEveryLengthUpToTheAnnouncedAndLonger)
{
    // Runs 1 to 8, then 15, 29, 57, 113, 225 and 449; the next would be 897 and ends the loop.
    // Small sizes and odd ones are where splitting a block tends to go wrong.
    for (int32 length = 1; length <= announced; length = length < 8 ? length + 1 : length * 2 - 1)
    {
        HostBlock block (length);
        processCounted (*plugin, block);
    }

    expectNone ("vst3, blocks of 1 to 512 samples");

    // 513 is one sample more than announced, the smallest overrun.
    for (const int32 length : { 513, 1000, longest })
    {
        HostBlock block (length);
        processCounted (*plugin, block);
    }

    expectNone ("vst3, blocks longer than announced (513, 1000, 4096)");
}

TEST_F (RealtimeVst3, AutomationOnEveryParameter)
{
    // In blocks of one sample the three points of a parameter share offset 0, and in blocks of
    // three they fall on 0, 1 and 2.
    for (const int32 length : { announced, 64, 1, 3, longest })
    {
        for (int b = 0; b < 24; ++b)
        {
            // The offset continues the input from block to block, without a jump at the borders.
            HostBlock block (length, b * length);
            auto changes = automationFor (b, length);
            processCounted (*plugin, block, changes);
        }

        expectNone ("vst3, three points on every parameter in blocks of " + std::to_string (length));
    }

    // A flush: values without audio.
    Vst::ProcessData flush;
    // Block 1 keeps the bypass off, and length 1 puts the points at offset 0, the one position
    // that makes sense without samples.
    auto changes = automationFor (1, 1);
    flush.inputParameterChanges = changes;
    inside ([&] { plugin->processor->process (flush); });
    expectNone ("vst3, parameters flushed without audio");
}

TEST_F (RealtimeVst3, WithTheEditorOpen)
{
    auto view = owned (plugin->controller->createView (Vst::ViewType::kEditor));
    ASSERT_TRUE (view);
    X11HostWindow window (450, 375);
    // The frame is set before attaching, because on X11 a VST3 view gets the host's run loop
    // through it.
    ASSERT_EQ (view->setFrame (&window), kResultTrue);
    ASSERT_EQ (view->attached (reinterpret_cast<void*> (window.handle()), kPlatformTypeX11EmbedWindowID), kResultTrue);
    // Waits for the first paint, so the count covers an editor that is really drawing. Painting
    // happens on this unmarked thread and is not counted itself.
    ASSERT_TRUE (window.pumpUntil ([&] { return window.viewHasPainted(); }, std::chrono::seconds (60)));

    // The window follows the automation on its own thread while the host processes.
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    auto processing = processingThread (stop, blocks, true);
    // Ends at 3000 blocks or after 20 seconds. A slow machine may stop short, and the check below
    // accepts 100.
    window.pumpUntil ([&] { return blocks >= 3000; }, std::chrono::seconds (20));
    stop = true;
    // Joined before the report is read, so the counters and blocks no longer change.
    processing.join();

    EXPECT_GE (blocks.load(), 100);
    expectNone ("vst3, automation with the editor open (" + std::to_string (blocks.load()) + " blocks)");

    // The view leaves the window and lets go of the frame while the window still exists; window,
    // declared later, is destroyed before view.
    EXPECT_EQ (view->removed(), kResultOk);
    view->setFrame (nullptr);
}

TEST_F (RealtimeVst3, WhileAnotherThreadSavesRestoresOpensAndReconfigures)
{
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // Calls made by the test's main thread are not counted, as it is not marked. What shows up is
    // what the processing thread does in response, such as taking a lock the two share.
    auto processing = processingThread (stop, blocks, true);

    // The host's other thread, the one that owns the window, against the processing one.
    X11HostWindow window (450, 375);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (6);

    for (int round = 0; std::chrono::steady_clock::now() < until; ++round)
    {
        const auto state = plugin->getState();
        plugin->setState (state);
        // Steps through 0.0 to 0.9 while the automation moves the same parameter from the other
        // side.
        plugin->controller->setParamNormalized (Vst3ParameterIds::depth, (round % 10) / 10.0);

        if (round % 4 == 0)
        {
            auto view = owned (plugin->controller->createView (Vst::ViewType::kEditor));

            // The order matters: attaching is tried once the frame is accepted, and a view that
            // does not open is skipped without failing the test.
            if (view && view->setFrame (&window) == kResultTrue
                && view->attached (reinterpret_cast<void*> (window.handle()), kPlatformTypeX11EmbedWindowID) == kResultTrue)
            {
                // The condition is never true, so this handles window events for the full 50 ms.
                window.pumpUntil ([] { return false; }, std::chrono::milliseconds (50));
                view->removed();
                view->setFrame (nullptr);
            }
        }

        // Against the host's contract while processing, but hosts do it.
        if (round % 3 == 0)
        {
            // VST3 allows setupProcessing only while the component is inactive, hence off, set up,
            // on.
            plugin->component->setActive (false);
            // Alternates the maximum between 512 (rounds 0, 6, 12) and 256 (rounds 3, 9, 15). The
            // processing thread keeps sending up to 512, so some blocks are longer than the setup
            // in force.
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, round % 2 == 0 ? announced : 256, sampleRate };
            plugin->processor->setupProcessing (setup);
            plugin->component->setActive (true);
        }

        window.pumpUntil ([] { return false; }, std::chrono::milliseconds (5));
    }

    stop = true;
    processing.join();
    EXPECT_GE (blocks.load(), 100);
    expectNone ("vst3, state, editor, setActive and setupProcessing meanwhile (" + std::to_string (blocks.load()) + " blocks)");
}

// --- LV2 ----------------------------------------------------------------------------

namespace
{
std::string lv2Bundle()
{
    const auto* path = std::getenv ("VESMIRE_LV2_BUNDLE");
    // An empty variable counts as unset and falls back to the path built into the test.
    return path != nullptr && *path != 0 ? std::string (path) : std::string (VESMIRE_BUILT_LV2);
}

class RealtimeLv2 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (Audit::get().loaded()) << "run with the audit library first in LD_PRELOAD";
        Audit::get().reset();
        // The bundle was given announced, the instance gets longest, because the tests run it with
        // up to 4096 frames.
        instance = std::make_unique<Lv2Instance> (bundle, bundle.getFeatures(), longest, sampleRate);
        // Uses the bundle's URID map, so the atom types written by the forge carry the same
        // numbers as the keys looked up through that map.
        lv2_atom_forge_init (&forge, &bundle.getUrids().map);

        for (const auto* id : { "modRate", "depth", "lowCut", "blend", "volume", "tempoScale", "lfoPhase", "antialiasFrequency",
                                "crossoverLevel", "sine", "triangle" })
        {
            // Both lists grow together, so one index means the same parameter in ports and in
            // properties. The result is dereferenced unchecked: each id here has to exist as a
            // port.
            ports.push_back (*bundle.portIndex (id));
            properties.push_back (bundle.getUrids().find ((bundle.getUri() + ":" + id).c_str()));
        }
    }

    /** Moves every port and sends a message for every parameter, at three frames of the run. */
    void automate (int run, std::uint32_t length)
    {
        for (size_t p = 0; p < ports.size(); ++p)
        {
            const auto* port = lilv_plugin_get_port_by_index (&bundle.getPlugin(), ports[p]);
            LilvNode *minimum = nullptr, *maximum = nullptr;
            // The default is not asked for. lilv hands over the two nodes, and they have to be
            // freed here on every run.
            lilv_port_get_range (&bundle.getPlugin(), port, nullptr, &minimum, &maximum);
            const auto low = lilv_node_as_float (minimum), high = lilv_node_as_float (maximum);
            lilv_node_free (minimum);
            lilv_node_free (maximum);
            // Spreads the values over the port's own range: run 2, p 3 gives the fraction 0.346 +
            // 0.3 = 0.646, which is 6.46 on a range of 0 to 10.
            instance->control (ports[p]) = low + (high - low) * (float) std::fmod (0.173 * run + 0.1 * (double) p, 1.0);
        }

        auto& urids = bundle.getUrids();
        // Writes straight into the buffer of the input port from its start, replacing the messages
        // of the run before.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (&instance->sequenceAt (*bundle.portIndex ("in"))), Lv2Instance::sequenceBytes);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);

        // Time is the outer loop because events in a sequence have to be in order of time. In a
        // run of 512 the frames are 0, 170 and 341.
        for (std::uint32_t at = 0; at < 3; ++at)
        {
            for (size_t p = 0; p < properties.size(); ++p)
            {
                lv2_atom_forge_frame_time (&forge, length * at / 3);
                LV2_Atom_Forge_Frame object;
                lv2_atom_forge_object (&forge, &object, 0, urids.find (LV2_PATCH__Set));
                lv2_atom_forge_key (&forge, urids.find (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, properties[p]);
                lv2_atom_forge_key (&forge, urids.find (LV2_PATCH__value));
                // The same value as the port just got, so the two ways of setting a parameter do
                // not contradict each other.
                lv2_atom_forge_float (&forge, instance->control (ports[p]));
                // Takes the finished object off the forge's stack; otherwise the next event would
                // be added to its size.
                lv2_atom_forge_pop (&forge, &object);
            }
        }

        lv2_atom_forge_pop (&forge, &sequence);
    }

    void runCounted (std::uint32_t length, int offset)
    {
        const auto input = signal ((int) length, offset);

        // Both inputs get the same samples. The copying is done before the thread is marked.
        for (const auto port : { 0u, 1u })
            std::copy (input.begin(), input.end(), instance->audio (port));

        inside ([&] { instance->run (length); });
    }

    std::thread processingThread (std::atomic<bool>& stop, std::atomic<int>& runs)
    {
        return std::thread ([this, &stop, &runs]
        {
            const std::uint32_t lengths[] = { 1, 32, 64, 200, 512 };

            for (int n = 0; ! stop; ++n)
            {
                const auto length = lengths[(size_t) n % std::size (lengths)];
                // Ports and messages are written by the thread that then runs the plug-in, so they
                // do not change in the middle of a run.
                automate (n, length);
                runCounted (length, n * 17);
                ++runs;
            }
        });
    }

    // Declared before the instance and so destroyed after it, since the instance is made from the
    // bundle.
    Lv2Bundle bundle { lv2Bundle(), announced };
    std::unique_ptr<Lv2Instance> instance;
    LV2_Atom_Forge forge {};
    std::vector<std::uint32_t> ports;
    std::vector<LV2_URID> properties;
};
} // namespace

TEST_F (RealtimeLv2, RunsOfEveryLengthUpToTheAnnouncedAndLonger)
{
    // The same lengths as for VST3: 1 to 8, then 15, 29 and so on up to 449.
    for (std::uint32_t length = 1; length <= (std::uint32_t) announced; length = length < 8 ? length + 1 : length * 2 - 1)
        runCounted (length, 0);

    expectNone ("lv2, runs of 1 to 512 samples");

    for (const std::uint32_t length : { 513u, 1000u, (std::uint32_t) longest })
        runCounted (length, 0);

    expectNone ("lv2, runs longer than announced (513, 1000, 4096)");
}

TEST_F (RealtimeLv2, AutomationOnEveryParameter)
{
    for (const std::uint32_t length : { 512u, 64u, 1u, 3u, (std::uint32_t) longest })
    {
        // Over 24 runs the fraction moves on by 0.173 a run and wraps about four times, so the
        // ports cross their range repeatedly.
        for (int run = 0; run < 24; ++run)
        {
            automate (run, length);
            runCounted (length, run * (int) length);
        }

        expectNone ("lv2, every port moved and three messages each in runs of " + std::to_string (length));
    }
}

TEST_F (RealtimeLv2, WithTheWindowOpenAndTheStateSavedAndRestored)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr) << "needs an X display";
    const auto parentWindow = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 500, 400, 0, 0, 0);
    XMapWindow (display, parentWindow);
    // Sends the buffered requests to the X server, so the window exists there before another
    // connection uses its number.
    XFlush (display);

    auto* library = dlopen ((lv2Bundle() + "/libVesmireLv2.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto* ui = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor")) (0);
    ASSERT_NE (ui, nullptr);

    // Hands the window the plug-in's own handle, so it can work on the instance directly. The
    // instance therefore has to outlive the window, which cleanup() below ensures.
    const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance->get()) };
    const LV2_Feature parent { LV2_UI__parent, reinterpret_cast<void*> (parentWindow) };
    const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    const LV2_Feature* uiFeatures[] = { &bundle.getMapFeature(), &instanceAccess, &parent, &idleFeature, nullptr };
    LV2UI_Widget widget = nullptr;
    // Drops what the window writes to ports; the ports are moved by the processing thread.
    const auto write = [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {};
    auto* window = ui->instantiate (ui, bundle.getUri().c_str(), lv2Bundle().c_str(), write, nullptr, &widget, uiFeatures);
    ASSERT_NE (window, nullptr);
    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
    ASSERT_NE (idle, nullptr);

    std::atomic<bool> stop { false };
    std::atomic<int> runs { 0 };
    auto processing = processingThread (stop, runs);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (6);

    // The host's main thread meanwhile: the window's idle calls, and the state saved and restored.
    for (int round = 0; std::chrono::steady_clock::now() < until; ++round)
    {
        // LV2 windows with this interface get their time from the host, so without these calls the
        // window would stand still.
        idle->idle (window);

        if (round % 5 == 0)
        {
            // Without a function to read ports, the state holds just what the plug-in saves
            // itself. The restore below likewise gets no function to set them, so neither touches
            // the port values the processing thread is writing.
            auto* state = lilv_state_new_from_instance (&bundle.getPlugin(), instance->get(), &bundle.getUrids().map, nullptr, nullptr, nullptr,
                                                        nullptr, nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, bundle.getFeatures());
            ASSERT_NE (state, nullptr);
            lilv_state_restore (state, instance->get(), nullptr, nullptr, 0, bundle.getFeatures());
            lilv_state_free (state);
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    stop = true;
    processing.join();
    EXPECT_GE (runs.load(), 100);
    expectNone ("lv2, automation with the window open, state saved and restored (" + std::to_string (runs.load()) + " runs)");

    // The plug-in's window goes first, then the parent it was given, then the connection that owns
    // the parent.
    ui->cleanup (window);
    XDestroyWindow (display, parentWindow);
    XCloseDisplay (display);
}

// The host's time through the built LV2 bundle, hosted through lilv. LV2 hosts send a
// time:Position when their transport changes and nothing in between, so the plug-in keeps the
// tempo itself: with a note value chosen, the sweep sounds the same whether a host sends the
// position every run or only when it changes, and the same as the built VST3 bundle in a
// host that sends the tempo with every block, changing at the same samples.

#include "BlockRunner.h"
#include "BuiltBundle.h"
#include "Vst3ParameterIds.h"
#include "Vst3Plugin.h"

#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <gtest/gtest.h>

#include <lv2/atom/forge.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace Steinberg;
using vesmire::presets::Lv2Bundle;
using vesmire::presets::Lv2Instance;
using vesmire::test::Signal;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr std::uint32_t runLength = 256;
constexpr int total = 24000;

// "Quarter": one sweep per beat; Depth wide, so the sweep's phase shows in every sample.
constexpr float quarter = 4.0f, depth = 2500.0f;

/** From frame on, the host's transport stands thus: at position, playing or not, at bpm. */
struct Moment
{
    std::uint32_t frame;
    double bpm;
    bool playing;
    double position;
};

/** The transport at a frame of the stream: the last moment at or before it, run on. */
Moment transportAt (const std::vector<Moment>& moments, std::uint32_t frame)
{
    auto now = moments.front();

    for (const auto& m : moments)
        if (m.frame <= frame)
            now = m;

    return { frame, now.bpm, now.playing, now.position + (now.playing ? frame - now.frame : 0) };
}

enum class Sends
{
    everyRun,  // at the start of every run, and where it changes
    onChanges, // only where it changes
};

std::string lv2Bundle()
{
    const auto* path = std::getenv ("VESMIRE_LV2_BUNDLE");
    return path != nullptr && *path != 0 ? std::string (path) : std::string (VESMIRE_BUILT_LV2);
}

class Lv2Tempo : public ::testing::Test
{
protected:
    Signal playLv2 (const std::vector<Moment>& moments, Sends sends)
    {
        Lv2Instance instance (bundle, bundle.getFeatures(), runLength, sampleRate);
        instance.control (*bundle.portIndex ("tempoScale")) = quarter;
        instance.control (*bundle.portIndex ("depth")) = depth;
        auto& urids = bundle.getUrids();
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &urids.map);
        const auto sequencePort = *bundle.portIndex ("in");

        const auto writePosition = [&] (std::uint32_t frameInRun, const Moment& at)
        {
            lv2_atom_forge_frame_time (&forge, frameInRun);
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object (&forge, &object, 0, urids.find (LV2_TIME__Position));
            lv2_atom_forge_key (&forge, urids.find (LV2_TIME__frame));
            lv2_atom_forge_long (&forge, static_cast<std::int64_t> (at.position));
            lv2_atom_forge_key (&forge, urids.find (LV2_TIME__speed));
            lv2_atom_forge_float (&forge, at.playing ? 1.0f : 0.0f);
            lv2_atom_forge_key (&forge, urids.find (LV2_TIME__beatsPerMinute));
            lv2_atom_forge_float (&forge, static_cast<float> (at.bpm));
            lv2_atom_forge_key (&forge, urids.find (LV2_TIME__beatsPerBar));
            lv2_atom_forge_float (&forge, 4.0f);
            lv2_atom_forge_key (&forge, urids.find (LV2_TIME__beatUnit));
            lv2_atom_forge_int (&forge, 4);
            lv2_atom_forge_pop (&forge, &object);
        };

        return vesmire::lv2test::runInBlocks (instance, input, runLength, [&] (std::uint32_t start, std::uint32_t length)
        {
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (&instance.sequenceAt (sequencePort)), Lv2Instance::sequenceBytes);
            LV2_Atom_Forge_Frame sequence;
            lv2_atom_forge_sequence_head (&forge, &sequence, 0);

            const auto changesAtStart = std::any_of (moments.begin(), moments.end(), [start] (const Moment& m) { return m.frame == start; });

            if (sends == Sends::everyRun && ! changesAtStart)
                writePosition (0, transportAt (moments, start));

            for (const auto& m : moments)
                if (m.frame >= start && m.frame < start + length)
                    writePosition (m.frame - start, m);

            lv2_atom_forge_pop (&forge, &sequence);
        });
    }

    /** The built VST3 bundle in a host that gives the tempo with every block, its blocks cut
        where the transport changes. */
    Signal playVst3 (const std::vector<Moment>& moments)
    {
        auto factory = owned (vesmire::test::builtBundle().getFactory());
        vesmire::test::Vst3Plugin plugin (*factory);
        plugin.controller->setParamNormalized (vesmire::test::Vst3ParameterIds::tempoScale, (quarter - 1.0) / 13.0);
        plugin.controller->setParamNormalized (vesmire::test::Vst3ParameterIds::depth, depth / 3000.0);
        EXPECT_EQ (plugin.start (sampleRate, (int) runLength), kResultOk);

        std::set<std::uint32_t> cuts;

        for (std::uint32_t start = 0; start < (std::uint32_t) total; start += runLength)
            cuts.insert (start);

        for (const auto& m : moments)
            cuts.insert (m.frame);

        cuts.insert (total);
        Signal output = input;

        for (auto it = cuts.begin(); std::next (it) != cuts.end(); ++it)
        {
            const auto at = transportAt (moments, *it);
            Vst::ProcessContext context {};
            context.state = Vst::ProcessContext::kTempoValid | (at.playing ? Vst::ProcessContext::kPlaying : 0);
            context.tempo = at.bpm;
            context.sampleRate = sampleRate;
            context.projectTimeSamples = static_cast<Vst::TSamples> (at.position);

            std::vector<float*> channels { output.channel (0) + *it, output.channel (1) + *it };
            Vst::AudioBusBuffers bus;
            bus.numChannels = 2;
            bus.channelBuffers32 = channels.data();
            Vst::ProcessData data;
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = static_cast<int32> (*std::next (it) - *it);
            data.numInputs = data.numOutputs = 1;
            data.inputs = data.outputs = &bus;
            data.processContext = &context;
            EXPECT_EQ (plugin.processor->process (data), kResultTrue);
        }

        return output;
    }

    /** How many samples differ between two renders, and by how much at most; printed for the record. */
    static bool same (const char* what, const Signal& a, const Signal& b)
    {
        long differing = 0;
        double largest = 0.0;

        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < a.numSamples(); ++i)
            {
                differing += a.channel (c)[i] != b.channel (c)[i] ? 1 : 0;
                largest = std::max (largest, (double) std::abs (a.channel (c)[i] - b.channel (c)[i]));
            }
        }

        std::printf ("lv2 tempo, %s: %ld samples differ, largest difference %g\n", what, differing, largest);
        return differing == 0;
    }

    Lv2Bundle bundle { lv2Bundle(), runLength };
    const Signal input = vesmire::test::makeNoiseAndTones (2, total, sampleRate, 11);
};
} // namespace

TEST_F (Lv2Tempo, APositionEveryRunOnceOrOnChangesSoundsTheSameAsVst3)
{
    const std::vector<Moment> playing { { 0, 90.0, true, 0.0 } };
    const auto everyRun = playLv2 (playing, Sends::everyRun);

    EXPECT_TRUE (same ("the position once against every run", playLv2 (playing, Sends::onChanges), everyRun));
    EXPECT_TRUE (same ("the position every run against VST3", everyRun, playVst3 (playing)));
}

TEST_F (Lv2Tempo, ATempoChangeMidRunLandsAtItsFrameAsInVst3)
{
    // 10000 is 16 frames into a run.
    const std::vector<Moment> moments { { 0, 90.0, true, 0.0 }, { 10000, 150.0, true, 10000.0 } };
    const auto onChanges = playLv2 (moments, Sends::onChanges);

    EXPECT_TRUE (same ("a tempo change mid-run, sent once, against VST3", onChanges, playVst3 (moments)));
    EXPECT_TRUE (same ("a tempo change mid-run, sent once, against every run", onChanges, playLv2 (moments, Sends::everyRun)));

    // And it made a difference from that frame on, and none before it.
    const auto constant = playVst3 ({ { 0, 90.0, true, 0.0 } });
    EXPECT_TRUE (std::equal (constant.channel (0), constant.channel (0) + 10000, onChanges.channel (0)));
    EXPECT_FALSE (std::equal (constant.channel (0) + 10000, constant.channel (0) + total, onChanges.channel (0) + 10000));
}

TEST_F (Lv2Tempo, StopStartAndRelocateAsInVst3)
{
    const std::vector<Moment> moments {
        { 0, 120.0, true, 0.0 },           // playing
        { 6000, 120.0, false, 6000.0 },    // stopped
        { 9100, 120.0, true, 6000.0 },     // playing again, from where it stopped
        { 13000, 120.0, true, 480000.0 },  // relocated
        { 17777, 100.0, true, 484777.0 },  // a new tempo
    };

    EXPECT_TRUE (same ("stop, start, relocate and a new tempo, sent on changes, against VST3", playLv2 (moments, Sends::onChanges), playVst3 (moments)));
}

TEST_F (Lv2Tempo, BeforeAnyPositionTheRateKnobSetsTheSweep)
{
    // A host that never sends a position is a host without a tempo: the Rate knob applies,
    // as with a VST3 host that gives no tempo.
    Lv2Instance instance (bundle, bundle.getFeatures(), runLength, sampleRate);
    instance.control (*bundle.portIndex ("tempoScale")) = quarter;
    instance.control (*bundle.portIndex ("depth")) = depth;
    const auto withoutPosition = vesmire::lv2test::runInBlocks (instance, input, runLength);

    Lv2Instance knob (bundle, bundle.getFeatures(), runLength, sampleRate);
    knob.control (*bundle.portIndex ("depth")) = depth;
    EXPECT_TRUE (same ("no position at all against the Rate knob", withoutPosition, vesmire::lv2test::runInBlocks (knob, input, runLength)));
}

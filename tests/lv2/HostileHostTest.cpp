// The built LV2 bundle, hosted through lilv, in the hands of hosts that send what they should
// not: a tempo that is no number, runs the plug-in refuses, event sequences that lie about
// their sizes, a deactivation in the middle of a sound, memory that runs out. Each ends in
// the output a careful host gets, or in a clean refusal, and never in a crash.

#include "BlockRunner.h"
#include "HostFeatures.h"
#if VESMIRE_TEST_FAILS_ALLOCATIONS
    #include "support/AllocationCounter.h"
#endif

#include <gtest/gtest.h>

#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace
{
using vesmire::lv2test::HostFeatures;
using vesmire::lv2test::OptionValue;
using vesmire::presets::Lv2Bundle;
using vesmire::presets::Lv2Instance;
using vesmire::test::Signal;

constexpr double sampleRate = 48000.0;
constexpr std::uint32_t runLength = 256;
constexpr int total = 12000;

bool same (const Signal& a, const Signal& b) { return a.channels == b.channels; }

std::string lv2Bundle()
{
    const auto* path = std::getenv ("VESMIRE_LV2_BUNDLE");
    return path != nullptr && *path != 0 ? std::string (path) : std::string (VESMIRE_BUILT_LV2);
}

/** Writes events into a sequence the way a host does, with the forge. */
class SequenceWriter
{
public:
    SequenceWriter (Lv2Bundle& bundleToWriteFor, void* buffer, std::uint32_t bytes) : bundle (bundleToWriteFor)
    {
        lv2_atom_forge_init (&forge, &bundle.getUrids().map);
        lv2_atom_forge_set_buffer (&forge, static_cast<std::uint8_t*> (buffer), bytes);
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    }

    ~SequenceWriter() { lv2_atom_forge_pop (&forge, &sequence); }

    void set (std::int64_t frame, const char* parameter, float value)
    {
        lv2_atom_forge_frame_time (&forge, frame);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&forge, &object, 0, urid (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, urid (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, urid ((bundle.getUri() + ":" + parameter).c_str()));
        lv2_atom_forge_key (&forge, urid (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &object);
    }

    /** A position rolling at bpm, or one without a tempo where bpm is empty. */
    void position (std::int64_t frame, std::optional<float> bpm)
    {
        lv2_atom_forge_frame_time (&forge, frame);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&forge, &object, 0, urid (LV2_TIME__Position));
        lv2_atom_forge_key (&forge, urid (LV2_TIME__frame));
        lv2_atom_forge_long (&forge, 0);
        lv2_atom_forge_key (&forge, urid (LV2_TIME__speed));
        lv2_atom_forge_float (&forge, 1.0f);

        if (bpm.has_value())
        {
            lv2_atom_forge_key (&forge, urid (LV2_TIME__beatsPerMinute));
            lv2_atom_forge_float (&forge, *bpm);
        }

        lv2_atom_forge_pop (&forge, &object);
    }

private:
    LV2_URID urid (const char* uri) { return bundle.getUrids().find (uri); }

    Lv2Bundle& bundle;
    LV2_Atom_Forge forge {};
    LV2_Atom_Forge_Frame sequence {};
};

/** A buffer whose last byte is the last the host owns: a read past it is a crash. */
class BufferAtPageEnd
{
public:
    explicit BufferAtPageEnd (std::size_t bytes)
    {
        const auto page = (std::size_t) sysconf (_SC_PAGESIZE);
        size = ((bytes + page - 1) / page + 1) * page;
        memory = static_cast<std::uint8_t*> (mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect (memory + size - page, page, PROT_NONE);
        data = memory + size - page - bytes;
    }

    ~BufferAtPageEnd() { munmap (memory, size); }

    std::uint8_t* data;

private:
    std::uint8_t* memory;
    std::size_t size;
};

class Lv2HostileHost : public ::testing::Test
{
protected:
    /** Runs the signal through an instance in runs of runLength; before each run, the host may
        write the run's events (its sequence is empty otherwise). */
    Signal play (Lv2Instance& instance, const std::function<void (SequenceWriter&, std::uint32_t start)>& events = {})
    {
        const auto port = *bundle.portIndex ("in");

        return vesmire::lv2test::runInBlocks (instance, input, runLength, [&] (std::uint32_t start, std::uint32_t)
        {
            SequenceWriter writer (bundle, &instance.sequenceAt (port), Lv2Instance::sequenceBytes);

            if (events)
                events (writer, start);
        });
    }

    std::string stateOf (Lv2Instance& instance)
    {
        auto* state = lilv_state_new_from_instance (&bundle.getPlugin(), instance.get(), &bundle.getUrids().map, nullptr, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, bundle.getFeatures());
        auto* text = lilv_state_to_string (&bundle.getWorld(), &bundle.getUrids().map, &bundle.getUrids().unmap, state, "urn:vesmire:test", nullptr);
        std::string result (text);
        lilv_free (text);
        lilv_state_free (state);
        return result;
    }

    void setPort (Lv2Instance& instance, const char* symbol, float value) { instance.control (*bundle.portIndex (symbol)) = value; }

    Lv2Bundle bundle { lv2Bundle(), runLength };
    const Signal input = vesmire::test::makeNoiseAndTones (2, total, sampleRate, 5);
};
} // namespace

TEST_F (Lv2HostileHost, ATempoThatIsNoNumberIsNoTempo)
{
    // At "Quarter", as for a host whose position gives no tempo, the Rate knob sets the sweep.
    // A tempo of 0 holds it still.
    const auto atQuarter = [&] (std::optional<float> bpm)
    {
        Lv2Instance instance (bundle, sampleRate);
        setPort (instance, "tempoScale", 4.0f);
        setPort (instance, "depth", 2700.0f);
        return play (instance, [&] (SequenceWriter& writer, std::uint32_t start)
        {
            if (start == 0)
                writer.position (0, bpm);
        });
    };

    const auto noTempo = atQuarter ({});
    const auto stopped = atQuarter (0.0f);
    ASSERT_FALSE (same (noTempo, stopped));

    for (const auto bpm : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
        EXPECT_TRUE (same (atQuarter (bpm), noTempo)) << "at a tempo of " << bpm;
}

TEST_F (Lv2HostileHost, ActivatedAgainItPlaysNothingOfWhatItHeardBefore)
{
    // Deactivated in the middle of a sound and activated again, the plug-in plays as a fresh
    // instance does: the delay lines, the filters and the sweep start anew.
    Lv2Instance played (bundle, sampleRate);
    setPort (played, "depth", 2000.0f);
    setPort (played, "blend", 70.0f);
    play (played);
    lilv_instance_deactivate (played.get());
    lilv_instance_activate (played.get());
    const auto after = play (played);

    Lv2Instance fresh (bundle, sampleRate);
    setPort (fresh, "depth", 2000.0f);
    setPort (fresh, "blend", 70.0f);
    EXPECT_TRUE (same (after, play (fresh)));
}

TEST_F (Lv2HostileHost, ValuesInRunsItRefusesStillLand)
{
    // At a rate the chorus is not made for, every run is refused in silence; what the host
    // set in them still reaches the plug-in, as its state shows.
    Lv2Instance refusing (bundle, 500.0);
    const auto heard = play (refusing, [&] (SequenceWriter& writer, std::uint32_t start)
    {
        if (start == 0)
            writer.set (10, "depth", 1234.0f);
    });

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < total; ++i)
            ASSERT_EQ (heard.channel (c)[i], 0.0f);

    Lv2Instance playing (bundle, sampleRate);
    play (playing, [&] (SequenceWriter& writer, std::uint32_t start)
    {
        if (start == 0)
            writer.set (10, "depth", 1234.0f);
    });
    EXPECT_EQ (stateOf (refusing), stateOf (playing));
}

TEST_F (Lv2HostileHost, SequencesThatLieAboutTheirSizesAreReadNoFurtherThanTheyHold)
{
    // The host's port holds 1024 bytes, as it says in its options, and ends where its memory
    // does. In it: a value at frame 10, one at a frame past the run, one before the run, and
    // then, each in a case of its own, an object whose property claims more than the object
    // holds, an event that claims more than the sequence holds, and a sequence that claims
    // more than the port holds.
    constexpr std::uint32_t portBytes = 1024;
    HostFeatures features (bundle, { OptionValue::of (LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, (std::int32_t) runLength),
                                     OptionValue::of (LV2_BUF_SIZE__sequenceSize, LV2_ATOM__Int, (std::int32_t) portBytes) });

    enum class Lie
    {
        none,
        property,
        event,
        sequence
    };

    const auto playWith = [&] (Lie lie)
    {
        Lv2Instance instance (bundle, features.get(), runLength, sampleRate);
        BufferAtPageEnd port (portBytes);
        lilv_instance_connect_port (instance.get(), *bundle.portIndex ("in"), port.data);

        return vesmire::lv2test::runInBlocks (instance, input, runLength, [&] (std::uint32_t start, std::uint32_t)
        {
            std::memset (port.data, 0, portBytes);
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (port.data);

            {
                SequenceWriter writer (bundle, port.data, portBytes);

                if (start == 0)
                {
                    writer.set (10, "depth", 2500.0f);
                    writer.set (runLength + 40, "blend", 80.0f);
                    writer.set (-5, "lowCut", 300.0f);
                }
            }

            if (start != 0 || lie == Lie::none)
                return;

            // The lie sits in the last event, right at the end of the port.
            auto* end = port.data + portBytes;
            auto* event = reinterpret_cast<LV2_Atom_Event*> (end - sizeof (LV2_Atom_Event) - sizeof (LV2_Atom_Object_Body) - sizeof (LV2_Atom_Property_Body));
            event->time.frames = 20;
            event->body.type = bundle.getUrids().find (LV2_ATOM__Object);
            event->body.size = sizeof (LV2_Atom_Object_Body) + sizeof (LV2_Atom_Property_Body);
            auto* object = reinterpret_cast<LV2_Atom_Object*> (&event->body);
            object->body.otype = bundle.getUrids().find (LV2_PATCH__Set);
            auto* property = reinterpret_cast<LV2_Atom_Property_Body*> (object + 1);
            property->key = bundle.getUrids().find (LV2_PATCH__value);
            property->value.type = bundle.getUrids().find (LV2_ATOM__Float);
            property->value.size = 4;

            if (lie == Lie::property)
                property->value.size = 1u << 20;
            else if (lie == Lie::event)
                event->body.size = 1u << 20;

            sequence->atom.size = static_cast<std::uint32_t> (end - reinterpret_cast<std::uint8_t*> (&sequence->body));

            if (lie == Lie::sequence)
                sequence->atom.size = 1u << 24;
        });
    };

    // What a careful host's values give: Depth from frame 10; Blend, past the run, from its
    // last frame, and Low Cut, before what came before it, there too.
    Lv2Instance careful (bundle, sampleRate);
    const auto expected = play (careful, [&] (SequenceWriter& writer, std::uint32_t start)
    {
        if (start == 0)
        {
            writer.set (10, "depth", 2500.0f);
            writer.set (runLength - 1, "blend", 80.0f);
            writer.set (runLength - 1, "lowCut", 300.0f);
        }
    });

    EXPECT_TRUE (same (playWith (Lie::none), expected));
    EXPECT_TRUE (same (playWith (Lie::property), expected));
    EXPECT_TRUE (same (playWith (Lie::event), expected));
    EXPECT_TRUE (same (playWith (Lie::sequence), expected));
}

#if VESMIRE_TEST_FAILS_ALLOCATIONS
TEST_F (Lv2HostileHost, WhereTheMemoryToPrepareCannotBeHadThereIsNoInstanceAndTheNextOnePlays)
{
    const auto delayLineBytes = (1 + (std::size_t) (sampleRate * 50.0 / 1000.0)) * sizeof (double);
    {
        // The first instance loads the libraries, which may allocate anything.
        const Lv2Instance first (bundle, sampleRate);
    }

    {
        const vesmire::test::ScopedAllocationFailure noMemory (delayLineBytes);
        EXPECT_THROW (Lv2Instance (bundle, sampleRate), std::runtime_error);
        EXPECT_TRUE (noMemory.failed());
    }

    Lv2Instance next (bundle, sampleRate);
    Lv2Instance careful (bundle, sampleRate);
    EXPECT_TRUE (same (play (next), play (careful)));
}
#endif

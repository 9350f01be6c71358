/*
 * Checks which rate the oscillator takes from the note value, the host tempo and the Rate knob.
 * The rate is not read directly: a render under test must be identical to one whose knob is set to
 * the expected hertz. Both go through render, which builds the input anew, so the comparison
 * relies on the generator repeating itself.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

using namespace vesmire;
using namespace vesmire::test;

namespace
{
constexpr int length = 48000;
// 100 blocks make up the second of audio, and frame 24000 starts block 50.
constexpr int blockSize = 480;

Signal render (ChorusSettings settings, const SettingsChanges& changes = {})
{
    return renderThroughEngine (makeNoiseAndTones (2, length, 48000.0), settings, blockSize, 48000.0, changes);
}

/** The same input with the oscillator driven by the Rate knob alone. */
Signal knobAt (float hz)
{
    return render (settingsWith ({ { ParameterIDs::modRate, hz } }));
}

// Leaves the Rate knob at its default unless the caller sets it afterwards.
ChorusSettings noteValue (float tempoScale, HostTempo tempo)
{
    auto settings = settingsWith ({ { ParameterIDs::tempoScale, tempoScale } });
    settings.hostTempo = tempo;
    return settings;
}
} // namespace

TEST (TempoSync, RateKnobIgnoresTheHost)
{
    auto settings = noteValue (1.0f, HostTempo::at (90.0));
    // A tempo scale of 1 selects the knob, here at its default of 0.8 Hz. The 90 BPM must have no
    // effect.
    EXPECT_TRUE (identical (render (settings), knobAt (0.8f)));
}

TEST (TempoSync, NoteValuesFollowTheHostTempo)
{
    // The rate is BPM / 60 divided by the beats per cycle: a whole note at 180 BPM gives 3 / 4 =
    // 0.75 Hz, a dotted quarter at 90 BPM gives 1.5 / 1.5 = 1 Hz.
    const struct
    {
        float scale;
        double bpm;
        float hz;
    } cases[] = {
        { 4.0f, 90.0, 1.5f },    // quarter
        { 4.0f, 120.0, 2.0f },   // quarter
        { 2.0f, 180.0, 0.75f },  // whole
        { 6.0f, 90.0, 6.0f },    // sixteenth
        { 11.0f, 120.0, 0.75f }, // half triplet: one cycle every 8/3 beats
        { 14.0f, 120.0, 6.0f },  // sixteenth triplet
        { 8.0f, 90.0, 1.0f },    // dotted quarter
    };

    for (const auto& c : cases)
        EXPECT_TRUE (identical (render (noteValue (c.scale, HostTempo::at (c.bpm))), knobAt (c.hz)))
            << "tempoScale " << c.scale << " at " << c.bpm << " BPM";
}

TEST (TempoSync, TempoChangeTakesEffectWithoutAPhaseJump)
{
    // A quarter note at 90 and then 120 BPM means 1.5 and then 2 Hz, the same step the knob run
    // makes at the same frame. An oscillator restart in just one of them would show.
    const auto synced = render (noteValue (4.0f, HostTempo::at (90.0)), [] (int start, ChorusSettings& s)
                                {
        if (start == 24000)
            s.hostTempo = HostTempo::at (120.0); });
    const auto knob = render (settingsWith ({ { ParameterIDs::modRate, 1.5f } }), [] (int start, ChorusSettings& s)
                              {
        if (start == 24000)
            s.modRate = 2.0f; });
    EXPECT_TRUE (identical (synced, knob));
}

TEST (TempoSync, HostWithoutTempoHandsBackToTheKnob)
{
    auto settings = noteValue (4.0f, HostTempo::unknown());
    // Off the 0.8 default, so a match proves that the knob's current value is used.
    settings.modRate = 3.0f;
    EXPECT_TRUE (identical (render (settings), knobAt (3.0f)));
}

TEST (TempoSync, NoPlayHeadKeepsTheLastRate)
{
    const auto switched = render (settingsWith ({ { ParameterIDs::modRate, 2.0f } }), [] (int start, ChorusSettings& s)
                                  {
        if (start == 24000)
        {
            // Replaces the whole settings object, so the knob value has to be set after it.
            // Neither that 7 Hz nor the quarter note may take over from the running 2 Hz.
            s = noteValue (4.0f, HostTempo::absent());
            s.modRate = 7.0f;
        } });
    EXPECT_TRUE (identical (switched, knobAt (2.0f)));
    // With no play head from the start there is no earlier rate to keep, so the engine's initial
    // one holds.
    EXPECT_TRUE (identical (render (noteValue (4.0f, HostTempo::absent())), knobAt ((float) ChorusEngine::initialRateHz)));
}

TEST (TempoSync, ValuesThatNameNoMenuEntryKeepTheRate)
{
    // 4.5 lies between two entries and must not be rounded to the quarter note at 4, which would
    // give 2 Hz here. The others fall outside the entries 1 to 14.
    for (const auto scale : { 4.5f, 15.0f, 0.0f, -2.0f })
        EXPECT_TRUE (identical (render (noteValue (scale, HostTempo::at (120.0))), knobAt ((float) ChorusEngine::initialRateHz))) << scale;
}

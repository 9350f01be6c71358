/*
 * Renders one fixed input through a new processor per run and compares the whole output buffers,
 * so a rate taken from the host tempo is proved by matching a run whose knob holds the expected
 * hertz. Each test describes its runs as Run values; renderRun turns them into audio, and the fake
 * play head supplies the tempo and counts how often it was asked.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace vesmire::test;

namespace
{
constexpr double fs = 48000.0;
constexpr int length = 48000;
// 48000 / 480 gives 100 blocks, and 24000 is the start of block 50. The tests that switch at start
// == 24000 need a block size that divides it, or the switch would not happen.
constexpr int blockSize = 480;

// Filled by position in the tests, so the order of the fields matters.
struct Run
{
    std::vector<std::pair<const char*, float>> settings;
    FakePlayHead* playHead = nullptr;
    std::function<void (VesmireAudioProcessor&, int)> beforeBlock = {};
};

juce::AudioBuffer<float> renderRun (const Run& run)
{
    auto processor = makeProcessor (fs);
    processor->setPlayHead (run.playHead);

    for (const auto& [id, value] : run.settings)
        setParameter (*processor, id, value);

    auto buffer = makeNoiseAndTones (2, length, fs);
    render (*processor, buffer, blockSize, [&] (int start) {
        if (run.beforeBlock)
            run.beforeBlock (*processor, start);
    });
    return buffer;
}

/** The same input with the oscillator driven by the rate knob alone. */
juce::AudioBuffer<float> knobAt (float hz)
{
    return renderRun ({ { { "modRate", hz } } });
}
} // namespace

TEST (TempoSync, RateKnobIgnoresTheHostAndNeverAsks)
{
    FakePlayHead host;
    host.bpm = 90.0;
    EXPECT_TRUE (identical (renderRun ({ {}, &host }), knobAt (0.8f)));
    EXPECT_EQ (host.queries, 0);
}

TEST (TempoSync, NoteValuesFollowTheHostTempo)
{
    // hz is bpm / 60 divided by the beats in a cycle: 180 BPM is 3 beats a second, and a whole
    // note of 4 beats gives 0.75.
    const struct
    {
        float scale;
        double bpm;
        float hz;
    } cases[] = {
        { 4.0f, 90.0, 1.5f },  // quarter
        { 4.0f, 120.0, 2.0f }, // quarter
        { 2.0f, 180.0, 0.75f }, // whole
        { 6.0f, 90.0, 6.0f },   // sixteenth
        { 11.0f, 120.0, 0.75f }, // half triplet: one cycle every 8/3 beats
        { 14.0f, 120.0, 6.0f }, // sixteenth triplet
        { 8.0f, 90.0, 1.0f },  // dotted quarter
    };

    for (const auto& c : cases)
    {
        FakePlayHead host;
        host.bpm = c.bpm;
        EXPECT_TRUE (identical (renderRun ({ { { "tempoScale", c.scale } }, &host }), knobAt (c.hz)))
            << "tempoScale " << c.scale << " at " << c.bpm << " BPM";
    }
}

TEST (TempoSync, TempoChangeTakesEffectWithoutAPhaseJump)
{
    FakePlayHead host;
    host.bpm = 90.0;
    const auto synced = renderRun ({ { { "tempoScale", 4.0f } }, &host, [&] (VesmireAudioProcessor&, int start) {
                                        if (start == 24000)
                                            host.bpm = 120.0;
                                    } });
    // 90 BPM equals 1.5 Hz and 120 BPM equals 2 Hz on quarters. The buffers match only if both
    // runs change rate at the same sample and carry the phase on alike.
    const auto knob = renderRun ({ { { "modRate", 1.5f } }, nullptr, [] (VesmireAudioProcessor& p, int start) {
                                      if (start == 24000)
                                          setParameter (p, "modRate", 2.0f);
                                  } });
    EXPECT_TRUE (identical (synced, knob));
}

TEST (TempoSync, HostWithoutPositionOrTempoHandsBackToTheKnob)
{
    FakePlayHead noPosition;
    noPosition.givesPosition = false;
    EXPECT_TRUE (identical (renderRun ({ { { "tempoScale", 4.0f }, { "modRate", 3.0f } }, &noPosition }), knobAt (3.0f)));

    FakePlayHead noTempo;
    EXPECT_TRUE (identical (renderRun ({ { { "tempoScale", 4.0f }, { "modRate", 3.0f } }, &noTempo }), knobAt (3.0f)));
}

TEST (TempoSync, NoPlayHeadKeepsTheLastRate)
{
    // The knob's move to 7 must not be heard: with sync chosen and no play head, the output stays
    // that of 2 Hz.
    const auto switched = renderRun ({ { { "modRate", 2.0f } }, nullptr, [] (VesmireAudioProcessor& p, int start) {
                                          if (start == 24000)
                                          {
                                              setParameter (p, "tempoScale", 4.0f);
                                              setParameter (p, "modRate", 7.0f);
                                          }
                                      } });
    EXPECT_TRUE (identical (switched, knobAt (2.0f)));
}

TEST (TempoSync, NoPlayHeadFromTheStartKeepsTheConstructionRate)
{
    // The expected 1.5 Hz differs from the 0.8 Hz that the first test finds with no settings at
    // all.
    EXPECT_TRUE (identical (renderRun ({ { { "tempoScale", 4.0f } } }), knobAt (1.5f)));
}

TEST (TempoSync, AsksTheHostAtMostOncePerBlock)
{
    FakePlayHead host;
    host.bpm = 120.0;
    renderRun ({ { { "tempoScale", 5.0f } }, &host });
    // Equality also proves that the host is asked: 100 blocks, 100 queries.
    EXPECT_EQ (host.queries, length / blockSize);
}

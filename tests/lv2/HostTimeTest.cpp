// The adapter's keeping of an LV2 host's time between the positions it sends.

#include "lv2/HostTime.h"

#include <gtest/gtest.h>

using vesmire::lv2::HostTime;

namespace
{
constexpr double sampleRate = 48000.0;

HostTime::Position playingAt (double bpm)
{
    HostTime::Position p;
    p.hasFrame = p.hasSpeed = p.hasTempo = p.hasBar = p.hasBarBeat = p.hasBeat = p.hasBeatsPerBar = p.hasBeatUnit = true;
    p.frame = 1000.0;
    p.speed = 1.0;
    p.beatsPerMinute = bpm;
    p.bar = 2.0;
    p.barBeat = 3.5;
    p.beat = 11.5;
    p.beatsPerBar = 4.0;
    p.beatUnit = 4.0;
    return p;
}
} // namespace

TEST (HostTime, NothingIsKnownBeforeTheFirstPosition)
{
    HostTime time (sampleRate);
    time.advance (512);
    EXPECT_FALSE (time.isKnown());
    EXPECT_FALSE (time.transport().tempoKnown);
    EXPECT_FALSE (time.transport().playing);
}

TEST (HostTime, BetweenPositionsFramesAndBeatsRunOnAndTheTempoHolds)
{
    HostTime time (sampleRate);
    time.take (playingAt (120.0));

    // Half a second at 120 BPM: a beat, which takes bar 2 beat 3.5 over into bar 3 beat 0.5.
    time.advance (24000);
    EXPECT_EQ (time.position().frame, 25000.0);
    EXPECT_EQ (time.position().beat, 12.5);
    EXPECT_EQ (time.position().bar, 3.0);
    EXPECT_EQ (time.position().barBeat, 0.5);
    EXPECT_EQ (time.position().beatsPerMinute, 120.0);
    EXPECT_EQ (time.position().beatsPerBar, 4.0);
    EXPECT_TRUE (time.transport().tempoKnown);
    EXPECT_EQ (time.transport().bpm, 120.0);
    EXPECT_TRUE (time.transport().playing);
}

TEST (HostTime, StoppedOrAtHalfSpeedTheTransportMovesByTheSpeed)
{
    HostTime time (sampleRate);
    auto stopped = playingAt (90.0);
    stopped.speed = 0.0;
    time.take (stopped);
    time.advance (48000);
    EXPECT_EQ (time.position().frame, 1000.0);
    EXPECT_EQ (time.position().beat, 11.5);
    EXPECT_FALSE (time.transport().playing);
    EXPECT_TRUE (time.transport().tempoKnown) << "a stopped host keeps its tempo";

    auto halfSpeed = playingAt (120.0);
    halfSpeed.speed = 0.5;
    time.take (halfSpeed);
    time.advance (48000);
    EXPECT_EQ (time.position().frame, 25000.0);
    EXPECT_EQ (time.position().beat, 12.5);
}

TEST (HostTime, APositionReplacesTheLastOneAndWhatItLacksIsNotKnown)
{
    HostTime time (sampleRate);
    time.take (playingAt (120.0));

    // jalv without a timebase master sends the frame and the speed alone.
    HostTime::Position noTempo;
    noTempo.hasFrame = noTempo.hasSpeed = true;
    noTempo.frame = 96000.0;
    noTempo.speed = 1.0;
    time.take (noTempo);
    time.advance (100);

    EXPECT_EQ (time.position().frame, 96100.0);
    EXPECT_FALSE (time.transport().tempoKnown);
    EXPECT_TRUE (time.transport().playing);
}

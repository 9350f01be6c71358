// The processor only wires the parameters and the host to the engine: its output must
// be the engine's under the settings the parameters and the play head say, and a
// moved parameter must reach the engine at the next sample.

#include "engine/ChorusEngine.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace vesmire;
using namespace vesmire::test;

namespace
{
constexpr double fs = 48000.0;

/** What the engine should be told: every parameter's current value, and the host's
    tempo where a note value is chosen. */
ChorusSettings expectedSettings (VesmireAudioProcessor& processor, const FakePlayHead* host)
{
    ChorusSettings settings;

    for (const auto* id : ParameterIDs::all)
        settingFor (settings, id) = getParameter (processor, id);

    if (host == nullptr)
        settings.hostTempo = HostTempo::absent();
    else if (! host->givesPosition || ! host->bpm.has_value())
        settings.hostTempo = HostTempo::unknown();
    else
        settings.hostTempo = HostTempo::at (*host->bpm);

    return settings;
}

/** Called before each block with its index; may move parameters and the play head. */
using Automation = std::function<void (VesmireAudioProcessor&, FakePlayHead&, int block)>;

struct Scenario
{
    const char* name;
    int channels;
    std::vector<int> blockSizes; // cycled through
    bool withPlayHead;
    Automation automate;
};

void expectProcessorSoundsAsItsEngine (const Scenario& s, int length = 48000)
{
    auto processor = makeProcessor (fs, s.channels);
    FakePlayHead host;
    host.bpm = 120.0;
    processor->setPlayHead (s.withPlayHead ? &host : nullptr);

    ChorusEngine engine;
    engine.prepare (fs);

    const auto input = makeNoiseAndTones (s.channels, length, fs, 7, 0.9f);
    auto fromProcessor = toBuffer (input);
    auto fromEngine = input;
    juce::MidiBuffer midi;

    for (int start = 0, block = 0; start < length; ++block)
    {
        const auto size = std::min (s.blockSizes[(size_t) block % s.blockSizes.size()], length - start);

        if (s.automate)
            s.automate (*processor, host, block);

        juce::AudioBuffer<float> view (fromProcessor.getArrayOfWritePointers(), s.channels, start, size);
        processor->processBlock (view, midi);

        engine.setSettings (expectedSettings (*processor, s.withPlayHead ? &host : nullptr));
        engine.process (input.channel (0) + start, s.channels > 1 ? input.channel (1) + start : nullptr,
                        fromEngine.channel (0) + start, s.channels > 1 ? fromEngine.channel (1) + start : nullptr, size);
        start += size;
    }

    EXPECT_EQ (firstDifference (toSignal (fromProcessor), fromEngine), -1) << s.name;
}

void sweepEverything (VesmireAudioProcessor& processor, FakePlayHead& host, int block)
{
    setParameters (processor, sweepEveryParameter (block));
    host.bpm = 60.0 + block % 120;
    host.givesPosition = (block / 25) % 4 != 3;
}
} // namespace

TEST (EngineWiring, ProcessorSoundsAsItsEngineUnderItsParameters)
{
    const Scenario scenarios[] = {
        { "stereo, every parameter off its default", 2, { 512 }, true, [] (auto& p, auto&, int block)
          {
              if (block == 0)
                  setParameters (p, offDefaultValues);
          } },
        { "mono, every parameter off its default", 1, { 333 }, true, [] (auto& p, auto&, int block)
          {
              if (block == 0)
                  setParameters (p, offDefaultValues);
          } },
        { "stereo, moved every block", 2, { 64, 512, 0, 128 }, true, sweepEverything },
        { "mono, moved every block", 1, { 64, 512, 128 }, true, sweepEverything },
        { "stereo, moved every sample", 2, { 1 }, true, sweepEverything },
        { "no play head", 2, { 256 }, false, sweepEverything },
    };

    for (const auto& scenario : scenarios)
        expectProcessorSoundsAsItsEngine (scenario);
}

TEST (EngineWiring, ParameterMovedDuringABlockTakesEffectAtTheNextSample)
{
    // The play head is asked while the block's first settings are read: a change made
    // then arrives after the block has begun, as one from another thread would.
    auto processor = makeProcessor();
    FakePlayHead host;
    host.bpm = 120.0;
    setParameter (*processor, ParameterIDs::tempoScale, 4.0f);
    processor->setPlayHead (&host);
    host.whenAsked = [&]
    { setParameter (*processor, ParameterIDs::volume, 6.0f); };

    const auto input = makeNoiseAndTones (2, 512, fs);
    auto fromProcessor = toBuffer (input);
    juce::MidiBuffer midi;
    processor->processBlock (fromProcessor, midi);

    ChorusEngine engine;
    engine.prepare (fs);
    auto settings = settingsWith ({ { ParameterIDs::tempoScale, 4.0f } });
    settings.hostTempo = HostTempo::at (120.0);
    auto fromEngine = input;
    engine.setSettings (settings);
    engine.process (input.channel (0), input.channel (1), fromEngine.channel (0), fromEngine.channel (1), 1);
    settings.volume = 6.0f;
    engine.setSettings (settings);
    engine.process (input.channel (0) + 1, input.channel (1) + 1, fromEngine.channel (0) + 1, fromEngine.channel (1) + 1, 511);

    EXPECT_EQ (firstDifference (toSignal (fromProcessor), fromEngine), -1);
}

TEST (EngineWiring, AsksTheHostOnlyForNoteValuesAndAtMostOncePerBlock)
{
    constexpr int blocks = 100;
    const auto queriesFor = [] (float tempoScale)
    {
        auto processor = makeProcessor();
        FakePlayHead host;
        host.bpm = 120.0;
        processor->setPlayHead (&host);
        setParameter (*processor, ParameterIDs::tempoScale, tempoScale);
        // A move while the block runs makes the settings be read again within it.
        host.whenAsked = [&]
        { setParameter (*processor, ParameterIDs::depth, (float) (host.queries % 3000)); };
        auto buffer = makeNoiseAndTonesBuffer (2, blocks * 480, fs);
        render (*processor, buffer, 480);
        return host.queries;
    };

    EXPECT_EQ (queriesFor (1.0f), 0);
    EXPECT_EQ (queriesFor (5.0f), blocks);
}

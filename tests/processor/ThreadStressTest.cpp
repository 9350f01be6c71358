// Everything a host does at once, against one processor, for a few seconds:
// processing in odd block sizes, in turn through processBlock and through the audio
// entry our host adapters drive with automation points of their own, automation of
// every parameter from another thread, state saved and restored, the plug-in prepared
// again while it processes, and the window opened and closed on the message thread.
// Meant to run under ThreadSanitizer; it also checks that every value that comes back
// out of a saved state is one that was put in.

#include "editor/EditorHarness.h"
#include "processor/ParameterIDs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <set>
#include <thread>

using namespace vesmire::test;

namespace
{
/** The values the automation thread uses for each parameter, plus its default,
    as the parameter itself holds them once snapped to its steps. */
std::map<std::string, std::set<float>> allowedValues (VesmireAudioProcessor& processor)
{
    std::map<std::string, std::set<float>> plain {
        { "modRate", { 0.8f, 0.1f, 2.5f, 10.0f } },
        { "depth", { 600.0f, 0.0f, 1500.0f, 3000.0f } },
        { "lowCut", { 20.0f, 100.0f, 1000.0f } },
        { "blend", { 50.0f, 0.0f, 25.0f, 100.0f } },
        { "volume", { 0.0f, -6.0f, 6.0f } },
        { "tempoScale", { 1.0f, 4.0f, 14.0f } },
        { "lfoPhase", { 90.0f, 0.0f, 180.0f } },
        { "antialiasFrequency", { 16000.0f, 200.0f, 20000.0f } },
        { "crossoverLevel", { 20.0f, 0.0f, 100.0f } },
        { "sine", { 1.0f, 0.0f } },
        { "triangle", { 0.0f, 1.0f } },
    };

    std::map<std::string, std::set<float>> held;

    for (const auto& [id, values] : plain)
    {
        auto* parameter = processor.parameterTree.getParameter (id);

        for (const auto value : values)
            held[id].insert (parameter->convertFrom0to1 (parameter->convertTo0to1 (value)));
    }

    return held;
}
} // namespace

TEST (ThreadStress, ProcessingAutomationStateAndWindowAllAtOnce)
{
    auto processor = makeProcessor();
    const auto allowed = allowedValues (*processor);
    FakePlayHead host;
    host.bpm = 128.0;
    processor->setPlayHead (&host);

    std::atomic<bool> running { true };
    std::atomic<int> nonFinite { 0 }, strangeSaved { 0 }, strangeRestored { 0 }, blocks { 0 }, restores { 0 };

    // What a host adapter sends: the allowed values, normalised, by parameter index.
    std::vector<std::vector<double>> hostValues;

    for (const auto* id : ParameterIDs::all)
    {
        auto* parameter = processor->parameterTree.getParameter (id);
        hostValues.emplace_back();

        for (const auto value : allowed.at (id))
            hostValues.back().push_back (parameter->convertTo0to1 (value));
    }

    std::thread audio ([&] {
        std::mt19937 rng (1);
        const int sizes[] = { 0, 1, 2, 7, 64, 333, 512, 4096 };
        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer midi;
        auto& entry = processor->getEntryPoints().audio;

        while (running)
        {
            const auto n = sizes[rng() % std::size (sizes)];
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, 0, n);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    block.setSample (c, i, (float) ((int) (rng() % 2001) - 1000) / 1000.0f);

            if (rng() % 2 == 0)
            {
                processor->processBlock (block, midi);
            }
            else
            {
                using vesmire::BlockEvent;
                vesmire::BlockEvents<2, 0> events;
                events.add (BlockEvent::transportAt (0, { true, 60.0 + (double) (rng() % 120), true }));
                const auto index = (int) (rng() % hostValues.size());
                events.add (BlockEvent::valueAt (n / 2, index, hostValues[(size_t) index][rng() % hostValues[(size_t) index].size()],
                                                 BlockEvent::Kind::normalisedValue));
                vesmire::AudioBlock audioBlock;
                audioBlock.inputs = block.getArrayOfReadPointers();
                audioBlock.outputs = block.getArrayOfWritePointers();
                audioBlock.channels = 2;
                audioBlock.numSamples = n;
                entry.process (audioBlock, events.list());
            }

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (block.getSample (c, i)))
                        ++nonFinite;

            ++blocks;
        }
    });

    std::thread automation ([&] {
        std::mt19937 rng (2);

        while (running)
        {
            for (const auto& [id, values] : allowed)
            {
                auto it = values.begin();
                std::advance (it, (long) (rng() % values.size()));
                setParameter (*processor, id, *it);
            }
        }
    });

    std::thread state ([&] {
        std::vector<juce::MemoryBlock> saved;

        while (running)
        {
            juce::MemoryBlock blob;
            processor->getStateInformation (blob);

            if (auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
            {
                for (auto* entry : xml->getChildIterator())
                {
                    const auto id = entry->getStringAttribute ("id").toStdString();

                    if (allowed.count (id) != 0 && allowed.at (id).count ((float) entry->getDoubleAttribute ("value")) == 0)
                        ++strangeSaved;
                }
            }

            saved.push_back (blob);
            const auto& older = saved[saved.size() / 2];
            processor->setStateInformation (older.getData(), (int) older.getSize());
            ++restores;

            // A host that prepares the plug-in again while it processes, against its contract.
            if (restores % 8 == 0)
                processor->prepareToPlay (restores % 16 == 0 ? 44100.0 : 48000.0, 512);

            for (const auto& [id, values] : allowed)
                if (values.count (getParameter (*processor, id.c_str())) == 0)
                    ++strangeRestored;

            if (saved.size() > 64)
                saved.erase (saved.begin());
        }
    });

    // The message thread opens and closes the window while all that goes on. It
    // runs for a few seconds, and longer if a loaded machine (or a sanitizer) has
    // slowed any thread below the minimum it must reach; the hard limit only stops
    // a hang.
    const auto start = juce::Time::getMillisecondCounter();
    const auto elapsed = [start] { return juce::Time::getMillisecondCounter() - start; };
    int windows = 0;

    const auto enoughDone = [&] {
        return elapsed() >= 3000 && windows >= 5 && blocks >= 200 && restores >= 20;
    };

    while (! enoughDone() && elapsed() < 120000)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        editor->addToDesktop (0);
        editor->setVisible (true);

        for (int i = 0; i < 5; ++i)
        {
            deliverPendingMessages();
            juce::Thread::sleep (2);
        }

        editor.reset();
        deliverPendingMessages();
        ++windows;
    }

    running = false;
    audio.join();
    automation.join();
    state.join();
    deliverPendingMessages();

    EXPECT_EQ (nonFinite.load(), 0);
    EXPECT_EQ (strangeSaved.load(), 0);
    EXPECT_EQ (strangeRestored.load(), 0);
    EXPECT_GE (blocks.load(), 200);
    EXPECT_GE (restores.load(), 20);
    EXPECT_GE (windows, 5);
    std::printf ("%d blocks, %d restores, %d windows\n", blocks.load(), restores.load(), windows);
}

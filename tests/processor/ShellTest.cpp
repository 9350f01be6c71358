/*
 * Checks what the processor tells a host about itself, apart from its sound: identity, MIDI and
 * precision support, programs, buses and channel layouts. Each test builds its own processor and
 * calls the standard JUCE AudioProcessor queries on it directly, without preparing it for
 * playback.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace vesmire::test;

TEST (Shell, AnswersTheHostsFixedQuestions)
{
    VesmireAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Vesmire");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}

// Program indices are not range-checked by the answers: 5 still yields the one name, and selecting
// 3 leaves 0 current.
TEST (Shell, HasOneNamedProgramThatIgnoresChanges)
{
    VesmireAudioProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getProgramName (5), "Default");

    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

TEST (Shell, DeclaresOneStereoInputAndOutput)
{
    VesmireAudioProcessor processor;
    // The counts are asserted first because getBus returns null for a bus that does not exist, and
    // the lines below dereference it.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));
}

TEST (Shell, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    // Input and output must be the same set, and that set must be mono or stereo. Equal channel
    // counts are not enough: two discrete channels are refused because they are not the stereo
    // set. A disabled input, which has no channels, is refused with either output.
    const struct
    {
        Set in, out;
        bool accepted;
    } cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::disabled(), Set::mono(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::discreteChannels (2), Set::discreteChannels (2), false },
    };

    VesmireAudioProcessor processor;

    for (const auto& c : cases)
    {
        // The layout needs exactly one set per direction to match the processor's bus counts. The
        // call below merely asks and does not switch layouts, so one processor can serve every
        // case.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

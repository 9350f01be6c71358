// libFuzzer target: arbitrary bytes handed to setStateInformation.
// Fails (aborts) if a blob that does not pass the restore's tests changes anything,
// if any blob leaves a parameter outside its range or off its step, or if the
// framework's parser builds a tree beyond the limits from text the limits let through:
// that last oracle parses for itself and so finds any way past the pre-parse reading.

#include "processor/StateDocumentLimits.h"
#include "support/ProcessorHarness.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
struct Fixture
{
    Fixture()
    {
        // Every parameter away from its default, so a stray reset would show.
        vesmire::test::setParameters (processor, vesmire::test::offDefaultValues);

        processor.getStateInformation (known);
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    VesmireAudioProcessor processor;
    juce::MemoryBlock known;
};

void failWith (const char* message, const juce::String& detail = {})
{
    std::fprintf (stderr, "state fuzzer: %s %s\n", message, detail.toRawUTF8());
    std::abort();
}

/** The deepest nesting and the number of elements of a parsed tree, text aside, walked
    without recursion so that a tree past the limits is measured rather than overflowing. */
std::pair<int, int> depthAndCount (const juce::XmlElement& root)
{
    std::vector<std::pair<const juce::XmlElement*, int>> pending { { &root, 1 } };
    int deepest = 0, count = 0;

    while (! pending.empty())
    {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = std::max (deepest, depth);
        ++count;

        for (auto* child : element->getChildIterator())
            if (! child->isTextElement())
                pending.emplace_back (child, depth + 1);
    }

    return { deepest, count };
}

void checkTheLimitsHoldForWhatTheyAccept (const std::uint8_t* data, std::size_t size)
{
    if (! StateDocumentLimits::allowEnvelope (data, static_cast<int> (size)))
        return;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (data, static_cast<int> (size)))
    {
        const auto [depth, count] = depthAndCount (*xml);

        if (depth > StateDocumentLimits::maxDepth || count > StateDocumentLimits::maxElements)
            failWith ("text within the limits parsed into a tree beyond them:", "depth " + juce::String (depth) + ", " + juce::String (count) + " elements");
    }
}

/** Whether a blob passes every test a restore applies before touching the tree. */
bool passesTheRestoreTests (const std::uint8_t* data, std::size_t size)
{
    if (! StateDocumentLimits::allowEnvelope (data, static_cast<int> (size)))
        return false;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, static_cast<int> (size));
    return xml != nullptr && xml->hasTagName ("Parameters");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static auto* fixture = new Fixture();
    auto& processor = fixture->processor;

    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    processor.setStateInformation (fixture->known.getData(), (int) fixture->known.getSize());
    const auto treeBefore = processor.parameterTree.copyState().toXmlString();

    checkTheLimitsHoldForWhatTheyAccept (data, size);
    processor.setStateInformation (data, (int) size);

    if (! passesTheRestoreTests (data, size) && processor.parameterTree.copyState().toXmlString() != treeBefore)
        failWith ("a blob that fails the restore's tests changed the state");

    for (const auto* id : ParameterIDs::all)
    {
        auto* parameter = processor.parameterTree.getParameter (id);
        const auto value = processor.parameterTree.getRawParameterValue (id)->load();
        const auto& range = parameter->getNormalisableRange();

        if (! (value >= range.start && value <= range.end) || range.snapToLegalValue (value) != value)
            failWith ("a parameter holds an illegal value:", juce::String (id) + " = " + juce::String (value));
    }

    return 0;
}

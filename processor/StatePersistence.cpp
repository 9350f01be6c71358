#include "VesmireAudioProcessor.h"

#include "StateDocumentLimits.h"
#include "StateEnvelope.h"

#include <cmath>
#include <cstring>

void VesmireAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameterTree.copyState();

    // The tree writes a value only for parameters that moved since its last flush;
    // after a restore that lacked some parameters their entries have no value, and
    // a save would then reset them on the next load. Every save carries every value.
    for (auto* parameter : getParameters())
    {
        if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            auto child = state.getChildWithProperty ("id", withId->paramID);

            if (child.isValid())
                child.setProperty ("value", parameterTree.getRawParameterValue (withId->paramID)->load(), nullptr);
        }
    }

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);

    // The restore only takes our own envelope; the framework must keep writing it.
    jassert (destData.getSize() > static_cast<size_t> (StateEnvelope::headerSize)
             && juce::ByteOrder::littleEndianInt (destData.getData()) == StateEnvelope::magic);
}

void VesmireAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! StateDocumentLimits::allowEnvelope (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    // Any accepted root is a letter-case variant of "Parameters", so comparing with the
    // type name itself is the same test without reading the live tree off its lock.
    if (xml == nullptr || ! xml->hasTagName ("Parameters"))
        return;

    auto restored = juce::ValueTree::fromXml (*xml);

    // A value that is not a number reads as zero, and is then clamped into its range.
    // The framework's own reading would hand "nan" on to the parameter as NaN.
    for (auto child : restored)
        if (child.hasProperty ("value") && std::isnan (static_cast<float> (child.getProperty ("value"))))
            child.setProperty ("value", 0.0f, nullptr);

    // A parameter the blob does not mention keeps its current value. Left to itself the
    // tree would give it a fresh entry without a value, which resets it to its default.
    for (auto* parameter : getParameters())
    {
        if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            if (! restored.getChildWithProperty ("id", withId->paramID).isValid())
            {
                restored.appendChild (juce::ValueTree ("PARAM", { { "id", withId->paramID },
                                                                  { "value", parameterTree.getRawParameterValue (withId->paramID)->load() } }),
                                      nullptr);
            }
        }
    }

    parameterTree.replaceState (restored);
}

void VesmireAudioProcessor::adoptFrameworkState (const void* state, int sizeInBytes)
{
    // The VST3 wrapper ends the host's state with a block of its own: a tree holding its
    // "Bypass", the tree's size as a 64-bit number, and this text.
    static constexpr char marker[] = "JUCEPrivateData";
    constexpr auto markerLength = sizeof (marker) - 1;
    constexpr auto trailerLength = markerLength + sizeof (juce::uint64);

    if (state == nullptr || sizeInBytes < 0 || static_cast<size_t> (sizeInBytes) < trailerLength)
        return;

    const auto* bytes = static_cast<const char*> (state);
    const auto total = static_cast<size_t> (sizeInBytes);

    if (std::memcmp (bytes + total - markerLength, marker, markerLength) != 0)
        return;

    juce::uint64 treeSize = 0;
    std::memcpy (&treeSize, bytes + total - trailerLength, sizeof (treeSize));
    treeSize = juce::ByteOrder::swapIfBigEndian (treeSize);

    if (treeSize == 0 || treeSize > total - trailerLength)
        return;

    const auto tree = juce::ValueTree::readFromData (bytes + total - trailerLength - treeSize, static_cast<size_t> (treeSize));
    parameterValues.setFromMessageSide (vesmire::EntryParameters::bypass, static_cast<bool> (tree.getProperty ("Bypass", false)) ? 1.0f : 0.0f);
}

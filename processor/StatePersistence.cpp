#include "VesmireAudioProcessor.h"

#include "StateDocumentLimits.h"

#include <cmath>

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
}

namespace
{
/** The XML text inside a state envelope, found the way the framework's reader finds it. */
bool envelopeText (const void* data, int sizeInBytes, const char*& text, std::size_t& length)
{
    if (data == nullptr || sizeInBytes <= 8)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
        return false;

    const auto declared = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (declared <= 0)
        return false;

    text = reinterpret_cast<const char*> (bytes + 8);
    length = std::min (static_cast<std::size_t> (declared), static_cast<std::size_t> (sizeInBytes - 8));
    return true;
}
} // namespace

void VesmireAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const char* text = nullptr;
    std::size_t length = 0;

    if (! envelopeText (data, sizeInBytes, text, length) || ! StateDocumentLimits::allow (text, length))
        return;

    // Text that is not UTF-8 is not XML either; the framework's parser would read past
    // the end of a string whose bytes announce sequences that are not there.
    if (! juce::CharPointer_UTF8::isValidString (text, static_cast<int> (length)))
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

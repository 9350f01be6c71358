#include "StateDocumentLimits.h"

#include "StateEnvelope.h"
#include "StateTextReader.h"

#include <juce_core/juce_core.h>

#include <algorithm>

bool StateDocumentLimits::allow (const char* text, std::size_t length) noexcept
{
    if (length > maxBytes)
        return false;

    return StateTextReader (text, length, { maxDepth, maxElements, maxAttributesPerElement }).accepted();
}

namespace
{
/** The XML text inside a state envelope, found the way the framework's reader finds it. */
bool envelopeText (const void* data, int sizeInBytes, const char*& text, std::size_t& length) noexcept
{
    if (data == nullptr || sizeInBytes <= StateEnvelope::headerSize)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != StateEnvelope::magic)
        return false;

    const auto declared = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (declared <= 0)
        return false;

    text = reinterpret_cast<const char*> (bytes + StateEnvelope::headerSize);
    length = std::min (static_cast<std::size_t> (declared), static_cast<std::size_t> (sizeInBytes - StateEnvelope::headerSize));
    return true;
}
} // namespace

bool StateDocumentLimits::allowEnvelope (const void* data, int sizeInBytes) noexcept
{
    const char* text = nullptr;
    std::size_t length = 0;

    // Text that is not UTF-8 is not XML either; the framework's parser would read past
    // the end of a string whose bytes announce sequences that are not there.
    return envelopeText (data, sizeInBytes, text, length) && allow (text, length)
        && juce::CharPointer_UTF8::isValidString (text, static_cast<int> (length));
}

#include "StateDocumentLimits.h"

#include "StateEnvelope.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace
{
/** The framework's parser loops forever on a processing instruction inside an element
    when text follows it. A state the framework wrote has none after its declaration,
    not even in a quoted value, where '<' is written as an entity; so any "<?" after
    the root's start, quoted or not, is refused. */
bool hasInstructionAfterRootStarts (const char* text, std::size_t length) noexcept
{
    auto inRoot = false;

    for (std::size_t i = 0; i + 1 < length; ++i)
    {
        if (text[i] != '<')
            continue;

        if (text[i + 1] == '?')
        {
            if (inRoot)
                return true;
        }
        else if (text[i + 1] != '!')
        {
            inRoot = true;
        }
    }

    return false;
}
} // namespace

bool StateDocumentLimits::allow (const char* text, std::size_t length) noexcept
{
    if (length > maxBytes || hasInstructionAfterRootStarts (text, length))
        return false;

    int depth = 0, elements = 0;

    for (std::size_t i = 0; i < length; ++i)
    {
        if (text[i] != '<')
            continue;

        const auto next = i + 1 < length ? text[i + 1] : '\0';

        // Declarations, comments and processing instructions hold no elements; skip
        // to their end. CDATA sections cannot hide a '>' from this either way.
        if (next == '?' || next == '!')
        {
            while (i < length && text[i] != '>')
                ++i;

            continue;
        }

        if (next == '/')
        {
            --depth;
            continue;
        }

        // An opening tag: count its attributes, minding quoted values, up to its end.
        if (++elements > maxElements || ++depth > maxDepth)
            return false;

        int attributes = 0;
        char quote = 0;

        for (++i; i < length; ++i)
        {
            const auto c = text[i];

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '=')
            {
                if (++attributes > maxAttributesPerElement)
                    return false;
            }
            else if (c == '>')
            {
                if (text[i - 1] == '/')
                    --depth;

                break;
            }
        }
    }

    return true;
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

#include "StateTextReader.h"

#include <algorithm>
#include <cstring>

namespace
{
bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.';
}

// As the parser counts white space between markup.
bool isBlank (char c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool isDecimalDigit (char c) noexcept { return c >= '0' && c <= '9'; }

bool isHexDigit (char c) noexcept
{
    return isDecimalDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool equalsIgnoringCase (const char* text, const char* word) noexcept
{
    for (; *word != 0; ++text, ++word)
        if (*text == 0 || (*text | 0x20) != *word)
            return false;

    return true;
}
} // namespace

StateTextReader::StateTextReader (const char* text, std::size_t length, Shape limitsToKeep) noexcept
    : p (text)
    , end (std::find (text, text + length, '\0'))
    , limits (limitsToKeep)
{
    ok = readDocument();
}

char StateTextReader::peek (std::size_t offset) const noexcept
{
    return static_cast<std::size_t> (end - p) > offset ? p[offset] : '\0';
}

bool StateTextReader::startsWith (const char* prefix) const noexcept
{
    const auto n = std::strlen (prefix);
    return static_cast<std::size_t> (end - p) >= n && std::memcmp (p, prefix, n) == 0;
}

bool StateTextReader::skipPast (const char* terminator) noexcept
{
    const auto n = std::strlen (terminator);
    const auto* at = std::search (p, end, terminator, terminator + n);

    if (at == end)
        return false;

    p = at + n;
    return true;
}

// A comment, processing instruction or CDATA section, when the text is at its opening;
// one that never closes leaves nothing more to read, which the caller then refuses.
bool StateTextReader::skipSection (const char* open, const char* close) noexcept
{
    if (! startsWith (open))
        return false;

    p += std::strlen (open);

    if (! skipPast (close))
        p = end;

    return true;
}

void StateTextReader::skipWhitespace() noexcept
{
    while (p < end && isBlank (*p))
        ++p;
}

bool StateTextReader::atNameStart (std::size_t offset) const noexcept
{
    return isNameChar (peek (offset));
}

void StateTextReader::skipName() noexcept
{
    while (p < end && isNameChar (*p))
        ++p;
}

// Before the root the parser passes over blanks, comments and processing instructions,
// the declaration among them.
bool StateTextReader::skipProlog() noexcept
{
    for (;;)
    {
        skipWhitespace();

        if (! skipSection ("<!--", "-->") && ! skipSection ("<?", "?>"))
            return peek() == '<' && atNameStart (1);
    }
}

// The predefined entities in any letter case, and decimal or hexadecimal character numbers
// of the lengths the parser reads; each stands for a single character, never for markup.
bool StateTextReader::readReference() noexcept
{
    ++p;

    for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
    {
        if (static_cast<std::size_t> (end - p) >= std::strlen (name) && equalsIgnoringCase (p, name))
        {
            p += std::strlen (name);
            return true;
        }
    }

    if (peek() != '#')
        return false;

    ++p;
    const auto hex = peek() == 'x' || peek() == 'X';

    if (hex)
        ++p;

    int digits = 0;

    while (p < end && (hex ? isHexDigit (*p) : isDecimalDigit (*p)))
    {
        ++p;
        ++digits;
    }

    if (digits == 0 || digits > (hex ? 8 : 12) || peek() != ';')
        return false;

    ++p;
    return true;
}

bool StateTextReader::readQuotedValue() noexcept
{
    const auto quote = *p++;

    while (p < end && *p != quote)
    {
        if (*p == '&')
        {
            if (! readReference())
                return false;
        }
        else
        {
            ++p;
        }
    }

    if (p == end)
        return false;

    ++p;
    return true;
}

// From a '<' right before a name to the end of the tag: "/>" for an empty element.
bool StateTextReader::readStartTag (bool& isEmpty) noexcept
{
    ++p;
    skipName();
    int attributes = 0;

    for (;;)
    {
        const auto atBlank = p < end && isBlank (*p);
        skipWhitespace();

        if (startsWith ("/>"))
        {
            p += 2;
            isEmpty = true;
            return true;
        }

        if (peek() == '>')
        {
            ++p;
            isEmpty = false;
            return true;
        }

        // An attribute: a name after a blank, '=', a quoted value.
        if (! atBlank || ! atNameStart (0))
            return false;

        if (++attributes > limits.mostAttributes)
            return false;

        found.mostAttributes = std::max (found.mostAttributes, attributes);
        skipName();
        skipWhitespace();

        if (peek() != '=')
            return false;

        ++p;
        skipWhitespace();

        if (peek() != '"' && peek() != '\'')
            return false;

        if (! readQuotedValue())
            return false;
    }
}

bool StateTextReader::readDocument() noexcept
{
    if (! skipProlog())
        return false;

    int depth = 0;

    for (;;)
    {
        // At a start tag.
        if (++found.elements > limits.elements || depth + 1 > limits.depth)
            return false;

        found.depth = std::max (found.depth, depth + 1);
        auto isEmpty = false;

        if (! readStartTag (isEmpty))
            return false;

        if (isEmpty && depth == 0)
            return true; // the parser reads nothing after the root

        if (! isEmpty)
            ++depth;

        // The content, up to the next start tag; end tags close elements.
        for (;;)
        {
            if (p == end)
                return false;

            if (*p == '&')
            {
                if (! readReference())
                    return false;
            }
            else if (*p != '<')
            {
                ++p;
            }
            else if (startsWith ("</"))
            {
                if (! skipPast (">"))
                    return false;

                if (--depth == 0)
                    return true;
            }
            else if (skipSection ("<!--", "-->") || skipSection ("<![CDATA[", "]]>"))
            {
                continue;
            }
            else if (atNameStart (1))
            {
                break;
            }
            else
            {
                return false;
            }
        }
    }
}

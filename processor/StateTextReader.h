#pragma once

#include <cstddef>

/** Reads a saved state's XML text ahead of the framework's parser, the way that parser
    reads it, and measures what the parser would build: how deep the elements nest, how
    many there are, how many attributes each has.

    It understands the plain XML that states are made of: a declaration, comments,
    elements with quoted attributes, text with the predefined and numeric character
    references, CDATA sections. Anything else, where the parser could read more into the
    text than this reader sees, makes it refuse the text: a DOCTYPE (its entities can
    expand into elements), other entity references, a processing instruction inside the
    root (the parser never returns from one followed by text), markup it does not know.
    What it accepts, the parser reads as the same tree.
*/
class StateTextReader
{
public:
    struct Shape
    {
        int depth = 0;          // the root alone is 1
        int elements = 0;       // elements, not text
        int mostAttributes = 0; // on any one element
    };

    /** Measures the text up to its end, or its first zero byte, which is where the
        parser's reading ends too. Stops as soon as a count passes its limit. */
    StateTextReader (const char* text, std::size_t length, Shape limits) noexcept;

    /** True if the text is one the reader understands and its shape is within the limits. */
    bool accepted() const noexcept { return ok; }
    Shape shape() const noexcept { return found; }

private:
    bool readDocument() noexcept;
    bool skipProlog() noexcept;
    bool readStartTag (bool& isEmpty) noexcept;
    bool readQuotedValue() noexcept;
    bool readReference() noexcept;

    bool startsWith (const char* prefix) const noexcept;
    bool skipPast (const char* terminator) noexcept;
    bool skipSection (const char* open, const char* close) noexcept;
    void skipWhitespace() noexcept;
    bool atNameStart (std::size_t offset) const noexcept;
    void skipName() noexcept;
    char peek (std::size_t offset = 0) const noexcept;

    const char* p;
    const char* end;
    Shape limits, found;
    bool ok = false;
};

#pragma once

#include <cstddef>

/** Bounds a saved state's XML text must stay within before it is parsed at all.

    Our own states are a root and a dozen entries of two attributes each, a few
    hundred bytes. A hostile or damaged project could hand us text nested deep
    enough to overflow the stack of the recursive parser (and of building and later
    saving the tree), with enough attributes on one element to make building the tree
    take minutes, or with markup on which the parser never returns; such text fails
    this test and the state is ignored like any other broken blob. The limits are far
    above anything a real state needs, so states written by later versions with more
    parameters still load.
*/
struct StateDocumentLimits
{
    static constexpr std::size_t maxBytes = 1 << 20;
    static constexpr int maxDepth = 16;
    static constexpr int maxElements = 4096;
    static constexpr int maxAttributesPerElement = 64;

    /** True if the text is plain XML whose element nesting, element count and attribute
        counts, as the framework's parser will read them, are within the limits
        (see StateTextReader). */
    static bool allow (const char* text, std::size_t length) noexcept;

    /** True if the blob is a state envelope whose text is within the limits and is
        UTF-8: everything a restore checks before the framework parses the text. */
    static bool allowEnvelope (const void* data, int sizeInBytes) noexcept;
};

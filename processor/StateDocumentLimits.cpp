#include "StateDocumentLimits.h"

bool StateDocumentLimits::allow (const char* text, std::size_t length) noexcept
{
    if (length > maxBytes)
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

/*
 * Translates between the words a user may type for a parameter and the plain numbers behind them.
 * Both directions of the tempo menu go through tempoScaleName, so reading and printing cannot
 * disagree about an entry.
 */
#include "ValueNames.h"

#include "CommandLine.h"
#include "engine/TempoSync.h"
#include "processor/ParameterIDs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace vesmire::render
{

namespace
{
std::string lowercase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

bool isSwitch (const std::string& id)
{
    return id == ParameterIDs::sine || id == ParameterIDs::triangle;
}

std::string menuTexts()
{
    std::string texts = std::string ("\"") + rateKnobName + "\"";

    for (const auto& note : noteValues)
        texts += std::string (", \"") + note.name + "\"";

    return texts;
}
} // namespace

std::string tempoScaleName (double value)
{
    if (value == 1.0)
        return rateKnobName;

    // An entry's place in noteValues decides its number, so reordering the table changes what
    // existing values mean. A value between two entries matches none.
    for (int i = 0; i < (int) std::size (noteValues); ++i)
        if (value == (double) (firstNoteValueScale + i))
            return noteValues[i].name;

    return {};
}

double plainValueFor (const std::string& id, const std::string& text)
{
    char* end = nullptr;
    const auto number = std::strtod (text.c_str(), &end);

    // The whole text has to be a number: "4x" is refused, and so are "inf" and "nan". The
    // parameter's range is not checked here.
    if (! text.empty() && end != nullptr && *end == '\0' && std::isfinite (number))
        return number;

    const auto wanted = lowercase (text);

    if (id == ParameterIDs::tempoScale)
    {
        // Menu names are found by trying each scale's name, compared in lower case: "quarter"
        // gives 4.
        for (int scale = 1; scale <= lastTempoScale; ++scale)
            if (lowercase (tempoScaleName (scale)) == wanted)
                return scale;

        throw UsageError ("--set tempoScale needs a number from 1 to " + std::to_string (lastTempoScale) + " or a tempo menu entry (" + menuTexts() + "), not '" + text + "'");
    }

    if (isSwitch (id))
    {
        if (wanted == "on" || wanted == "true" || wanted == "yes")
            return 1.0;

        if (wanted == "off" || wanted == "false" || wanted == "no")
            return 0.0;

        throw UsageError ("--set " + id + " needs on or off (or 1 or 0), not '" + text + "'");
    }

    throw UsageError ("--set " + id + " needs a number, not '" + text + "'");
}

} // namespace vesmire::render

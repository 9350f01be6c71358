#include "ParameterSetting.h"

#include "engine/TempoSync.h"
#include "processor/ParameterIDs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>

namespace vesmire::tools
{

namespace
{
bool sameIgnoringCase (const std::string& a, const std::string& b)
{
    return juce::String (a).equalsIgnoreCase (juce::String (b));
}

std::string knownIds()
{
    std::string ids;

    for (const auto* id : ParameterIDs::all)
        ids += (ids.empty() ? "" : ", ") + std::string (id);

    return ids;
}

std::string menuTexts()
{
    std::string texts = std::string ("\"") + rateKnobName + "\"";

    for (const auto& note : noteValues)
        texts += std::string (", \"") + note.name + "\"";

    return texts;
}

/** A plain decimal number, as a user types one (no hexadecimal, no infinity). */
bool readNumber (const std::string& text, double& number)
{
    if (text.empty() || ! juce::String (text).containsOnly ("0123456789.-+eE"))
        return false;

    char* end = nullptr;
    number = std::strtod (text.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite (number);
}

double readSwitch (const std::string& id, const std::string& text)
{
    for (const auto* on : { "on", "true", "yes", "1" })
        if (sameIgnoringCase (text, on))
            return 1.0;

    for (const auto* off : { "off", "false", "no", "0" })
        if (sameIgnoringCase (text, off))
            return 0.0;

    throw UsageError ("--set " + id + " needs on or off (or 1 or 0), not '" + text + "'");
}

double readTempoScale (const std::string& text)
{
    for (int scale = 1; scale <= lastTempoScale; ++scale)
        if (sameIgnoringCase (text, tempoScaleName (scale)))
            return scale;

    double number = 0.0;

    if (readNumber (text, number) && number == std::floor (number) && number >= 1.0 && number <= lastTempoScale)
        return number;

    throw UsageError (std::string ("--set ") + ParameterIDs::tempoScale + " needs a whole number from 1 to " + std::to_string (lastTempoScale)
                      + " or a tempo menu entry (" + menuTexts() + "), not '" + text + "'");
}
} // namespace

ParameterSetting::ParameterSetting (std::string id, double value, bool switchValue)
    : parameterId (std::move (id))
    , plainValue (value)
    , isSwitch (switchValue)
{
}

ParameterSetting ParameterSetting::read (const std::string& assignment)
{
    const auto equals = assignment.find ('=');

    if (equals == std::string::npos || equals == 0)
        throw UsageError ("--set needs ID=VALUE, not '" + assignment + "'");

    const auto given = assignment.substr (0, equals);
    const auto text = assignment.substr (equals + 1);
    const char* const* known = std::find_if (std::begin (ParameterIDs::all), std::end (ParameterIDs::all), [&] (const char* id) { return sameIgnoringCase (given, id); });

    if (known == std::end (ParameterIDs::all))
        throw UsageError ("unknown parameter ID '" + given + "'; the IDs are " + knownIds());

    const std::string id (*known);

    if (id == ParameterIDs::sine || id == ParameterIDs::triangle)
        return { id, readSwitch (id, text), true };

    if (id == ParameterIDs::tempoScale)
        return { id, readTempoScale (text), false };

    double number = 0.0;

    if (! readNumber (text, number))
        throw UsageError ("--set " + id + " needs a number, not '" + text + "'");

    return { id, number, false };
}

ParameterSetting ParameterSetting::of (const std::string& id, double value)
{
    // Enough digits to give the same double back.
    char text[32];
    std::snprintf (text, sizeof (text), "%.17g", value);
    return read (id + "=" + text);
}

void ParameterSetting::applyTo (juce::AudioProcessorParameter& parameter) const
{
    if (isSwitch)
    {
        parameter.setValueNotifyingHost (parameter.getValueForText (plainValue > 0.5 ? "on" : "off"));
        return;
    }

    // The range as a host sees it: the texts at both ends.
    const auto low = parameter.getText (0.0f, 64).getDoubleValue();
    const auto high = parameter.getText (1.0f, 64).getDoubleValue();

    if (plainValue < low || plainValue > high)
    {
        std::ostringstream message;
        message << parameterId << "=" << plainValue << " is outside its range " << low << " to " << high;
        throw UsageError (message.str());
    }

    parameter.setValueNotifyingHost (parameter.getValueForText (juce::String (plainValue, 6)));
}

std::string tempoScaleName (double value)
{
    if (value == 1.0)
        return rateKnobName;

    for (int i = 0; i < (int) std::size (noteValues); ++i)
        if (value == (double) (firstNoteValueScale + i))
            return noteValues[i].name;

    return {};
}

} // namespace vesmire::tools

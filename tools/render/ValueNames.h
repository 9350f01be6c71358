#pragma once

#include <string>

namespace vesmire::render
{

/** The plain value a --set text stands for: a number; for tempoScale also the tempo menu's
    text of an entry ("Quarter", "Dotted Eighth", any case); for the shape switches also on
    or off (true/false, yes/no). Throws UsageError for anything else. */
double plainValueFor (const std::string& id, const std::string& text);

/** The tempo menu's text for a tempoScale value (1 is "Rate Knob", 4 "Quarter"), or an
    empty string for a value that names no entry. */
std::string tempoScaleName (double value);

} // namespace vesmire::render

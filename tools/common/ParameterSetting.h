#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <stdexcept>
#include <string>

namespace vesmire::tools
{

/** A mistake in what the user asked for: reported as one line, exit code 2. */
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** One --set ID=VALUE, read alike by every tool of ours. The ID is a parameter's, in any
    case. A knob's value is a plain number in the parameter's unit; the tempo menu takes an
    entry's text ("Quarter", "dotted eighth": any case) or its whole number, 1 to 14; a switch
    takes on or off (true or false, yes or no, 1 or 0; any case). Anything else is refused
    with a UsageError that says what the parameter takes. */
class ParameterSetting
{
public:
    /** Reads ID=VALUE; throws UsageError. */
    static ParameterSetting read (const std::string& assignment);

    /** A parameter's ID and a plain value, as a table of settings gives them, read as that
        value written out would be. */
    static ParameterSetting of (const std::string& id, double value);

    /** The parameter's ID, as the plug-in spells it. */
    const std::string& id() const noexcept { return parameterId; }

    /** The plain value: 1 or 0 for a switch. */
    double value() const noexcept { return plainValue; }

    /** Sets the parameter, the one id() names, through its text as a host sets a typed value.
        Throws UsageError for a knob's value outside the range the parameter shows. */
    void applyTo (juce::AudioProcessorParameter& parameter) const;

private:
    ParameterSetting (std::string id, double value, bool isSwitch);

    std::string parameterId;
    double plainValue;
    bool isSwitch;
};

/** The tempo menu's text for a tempoScale value (1 is "Rate Knob", 4 "Quarter"), or an
    empty string for a value that names no entry. */
std::string tempoScaleName (double value);

} // namespace vesmire::tools

#include "CommandLine.h"

#include "OutputFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace vesmire::render
{

namespace
{
double parseNumber (const std::string& text, const std::string& what)
{
    char* end = nullptr;
    const auto value = std::strtod (text.c_str(), &end);

    if (text.empty() || end == nullptr || *end != '\0' || ! std::isfinite (value))
        throw UsageError (what + " needs a number, not '" + text + "'");

    return value;
}

int parseWholeNumber (const std::string& text, const std::string& what)
{
    const auto value = parseNumber (text, what);

    if (value != std::floor (value) || std::abs (value) > 1.0e9)
        throw UsageError (what + " needs a whole number, not '" + text + "'");

    return static_cast<int> (value);
}
} // namespace

const char* usageText()
{
    return "usage: vesmire-render [options] INPUT OUTPUT\n"
           "       vesmire-render [--plugin PATH] --info\n"
           "       vesmire-render [--plugin PATH] [--preset P] [--set ID=VALUE]... --values\n"
           "Renders an audio file (WAV, AIFF or FLAC; mono or stereo; 1 kHz to 1 MHz) through the\n"
           "Vesmire VST3 plug-in into a new file, WAV, AIFF or FLAC as OUTPUT's extension says\n"
           "(.wav, .aiff or .aif, .flac; FLAC holds rates up to 655350 Hz). OUTPUT appears only\n"
           "when the render is complete, and never replaces INPUT.\n"
           "  --plugin PATH    the VST3 bundle to load (default: the installed one, looked for in\n"
           "                   ~/.vst3, /usr/lib/vst3 and /usr/local/lib/vst3; run from a build\n"
           "                   tree, that build's)\n"
           "  --preset P       start from a factory preset, by name in any case (\"Wide Classic\")\n"
           "                   or as a .vstpreset file; --set values apply on top of it\n"
           "  --set ID=VALUE   set a parameter: a knob to a plain value (--set depth=800), the\n"
           "                   tempo menu to an entry by name or number (--set tempoScale=Quarter,\n"
           "                   or 4), a switch on or off (--set sine=off --set triangle=on: while\n"
           "                   both are on, Sine sounds); IDs and names in any case; repeatable;\n"
           "                   --info lists the IDs\n"
           "  --bpm N[@S]      give the plug-in a host tempo of N beats per minute, from sample S\n"
           "                   of the input on (default 0); repeatable, for tempo changes; before\n"
           "                   the first there is no tempo (default: none at all)\n"
           "  --block N        process in blocks of N samples (default: 512)\n"
           "  --bits 16|24|32  16- or 24-bit PCM, or 32-bit float (WAV only); default: 32-bit\n"
           "                   float for WAV, 24-bit for AIFF and FLAC\n"
           "  --info           print the plug-in's name, vendor, version, buses and parameters,\n"
           "                   all but the Bypass every VST3 host adds (bypassed, the plug-in\n"
           "                   passes its input through)\n"
           "  --values         print each parameter's ID, value as the host sees it (0 to 1) and\n"
           "                   text, and the tempo menu's entry beside tempoScale's number,\n"
           "                   tab-separated\n"
           "  --quiet          print nothing but errors\n"
           "  --help           print the options and end\n"
           "Exit status: 0 when the output was written, or what was asked for printed; 1 when the\n"
           "render could not be done (an unreadable input, a sample rate the plug-in is silent at,\n"
           "a plug-in that does not load, a disk that refuses the data); 2 for a mistake in the\n"
           "command line (an unknown option or parameter, a value the parameter does not take, an\n"
           "output that is the input or whose extension names no format written here); 130 or 143\n"
           "after an interrupted render (Ctrl+C, SIGTERM).\n";
}

Options parseCommandLine (const std::vector<std::string>& arguments)
{
    Options options;
    std::vector<std::string> positional;
    std::optional<int> bits;

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        const auto value = [&] () -> const std::string& {
            if (i + 1 >= arguments.size())
                throw UsageError (argument + " needs a value");

            return arguments[++i];
        };

        if (argument == "--plugin")
            options.pluginPath = value();
        else if (argument == "--preset")
            options.preset = value();
        else if (argument == "--set")
            options.settings.push_back (tools::ParameterSetting::read (value()));
        else if (argument == "--bpm")
        {
            const auto& given = value();
            const auto at = given.find ('@');
            const auto bpm = parseNumber (given.substr (0, at), "--bpm");
            const auto from = at == std::string::npos ? 0 : parseWholeNumber (given.substr (at + 1), "--bpm's sample");

            if (bpm <= 0.0 || bpm > 999.0)
                throw UsageError ("--bpm must be above 0 and at most 999");

            if (from < 0)
                throw UsageError ("--bpm's sample must be 0 or more");

            const auto later = std::find_if (options.tempo.begin(), options.tempo.end(), [from] (const TempoChange& c) { return c.from > from; });
            options.tempo.insert (later, { from, bpm });
        }
        else if (argument == "--block")
        {
            options.blockSize = parseWholeNumber (value(), "--block");

            if (options.blockSize < 1 || options.blockSize > 65536)
                throw UsageError ("--block must be from 1 to 65536");
        }
        else if (argument == "--bits")
        {
            bits = parseWholeNumber (value(), "--bits");

            if (*bits != 16 && *bits != 24 && *bits != 32)
                throw UsageError ("--bits must be 16, 24 or 32");
        }
        else if (argument == "--info")
            options.info = true;
        else if (argument == "--values")
            options.values = true;
        else if (argument == "--quiet")
            options.quiet = true;
        else if (argument == "--help" || argument == "-h")
            options.help = true;
        else if (argument.size() > 1 && argument[0] == '-')
            throw UsageError ("unknown option " + argument);
        else
            positional.push_back (argument);
    }

    if (options.help)
        return options;

    if (options.info || options.values)
    {
        if (! positional.empty())
            throw UsageError (std::string (options.info ? "--info" : "--values") + " takes no files");

        return options;
    }

    if (positional.size() != 2)
        throw UsageError ("give an INPUT and an OUTPUT file (see --help)");

    options.inputPath = positional[0];
    options.outputPath = positional[1];
    options.output = outputFormatFor (options.outputPath, bits);
    return options;
}

} // namespace vesmire::render

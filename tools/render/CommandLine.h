#pragma once

#include "OutputFormat.h"
#include "tools/common/ParameterSetting.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace vesmire::render
{

/** A mistake in what the user asked for: reported as one line, exit code 2. */
using UsageError = tools::UsageError;

/** A failure while doing what was asked: reported as one line, exit code 1. */
struct RenderError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** From a sample of the input on, the host's tempo; before the first change there is none. */
struct TempoChange
{
    long long from;
    double bpm;
};

struct Options
{
    std::string pluginPath; // empty: the one DefaultLocations finds
    std::string inputPath;
    std::string outputPath;
    std::string preset; // a preset's name or .vstpreset file, applied before the settings
    std::vector<tools::ParameterSetting> settings; // in the order given
    std::vector<TempoChange> tempo; // in the order of their samples
    int blockSize = 512;
    OutputFormat output; // what OUTPUT's extension and --bits ask for
    bool info = false;
    bool values = false;
    bool quiet = false;
    bool help = false;
};

/** Parses the arguments after the program name; throws UsageError. */
Options parseCommandLine (const std::vector<std::string>& arguments);

const char* usageText();

} // namespace vesmire::render

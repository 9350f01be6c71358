// vesmire-snapshot: draws the plug-in's window at given parameter values into a PNG.

#include "editor/ScaledSnapshot.h"
#include "processor/VesmireAudioProcessor.h"
#include "tools/common/ParameterSetting.h"

#include <cstdio>
#include <iostream>
#include <vector>

using vesmire::tools::ParameterSetting;
using vesmire::tools::UsageError;

namespace
{
const char* const usageText =
    "usage: vesmire-snapshot [--set ID=VALUE]... [--scale N] OUTPUT.png\n"
    "Draws the window of the Vesmire stereo chorus, with its parameters at the given values, into\n"
    "a PNG file, as a host shows it. It needs no X display.\n"
    "  --set ID=VALUE   set a parameter as vesmire-render does: a knob to a plain value\n"
    "                   (--set depth=1200), the tempo menu to an entry by name or number\n"
    "                   (--set tempoScale=Quarter, or 4), a switch on or off (--set sine=off\n"
    "                   --set triangle=on); IDs and names in any case; repeatable;\n"
    "                   vesmire-render --info lists the IDs\n"
    "  --scale N        draw the window as a host showing it at that scale does, from 1 to 4\n"
    "                   (1.5 is 150%)\n"
    "  --help           print the options and end\n"
    "Exit status: 0 when the picture was written, or the options printed; 1 when the picture\n"
    "could not be written; 2 for a mistake in the command line (an unknown option or\n"
    "parameter, a value the parameter does not take).\n";

/** A failure while drawing or writing: exit code 1. */
struct SnapshotError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct Options
{
    std::vector<ParameterSetting> settings;
    juce::String outputPath;
    float scale = 1.0f;
    bool help = false;
};

Options readCommandLine (int argc, char** argv)
{
    Options options;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);

        const auto value = [&] () -> std::string {
            if (i + 1 >= argc)
                throw UsageError (argument.toStdString() + " needs a value");

            return argv[++i];
        };

        if (argument == "--set")
            options.settings.push_back (ParameterSetting::read (value()));
        else if (argument == "--scale")
        {
            const juce::String scale (value());

            if (! scale.containsOnly ("0123456789.") || ! (scale.getFloatValue() >= 1.0f && scale.getFloatValue() <= 4.0f))
                throw UsageError ("--scale needs a number from 1 to 4, not '" + scale.toStdString() + "'");

            options.scale = scale.getFloatValue();
        }
        else if (argument == "--help" || argument == "-h")
            options.help = true;
        else if (argument.length() > 1 && argument.startsWith ("-"))
            throw UsageError ("unknown option " + argument.toStdString());
        else if (options.outputPath.isNotEmpty())
            throw UsageError ("give one OUTPUT.png, not '" + options.outputPath.toStdString() + "' and '" + argument.toStdString() + "'");
        else
            options.outputPath = argument;
    }

    if (! options.help && options.outputPath.isEmpty())
        throw UsageError ("give an OUTPUT.png (see --help)");

    return options;
}

void drawWindow (const Options& options)
{
    VesmireAudioProcessor processor;

    for (const auto& setting : options.settings)
        setting.applyTo (*processor.parameterTree.getParameter (setting.id()));

    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    const auto image = drawScaledSnapshot (*editor, options.scale);

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (options.outputPath);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    if (out.failedToOpen() || ! png.writeImageToStream (image, out))
        throw SnapshotError ("cannot write " + options.outputPath.toStdString());

    std::cout << "wrote " << options.outputPath << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
}
} // namespace

int main (int argc, char** argv)
{
    try
    {
        const auto options = readCommandLine (argc, argv);

        if (options.help)
        {
            std::cout << usageText;
            return 0;
        }

        const juce::ScopedJuceInitialiser_GUI juce;
        drawWindow (options);
        return 0;
    }
    catch (const UsageError& e)
    {
        std::fprintf (stderr, "vesmire-snapshot: error: %s\n", e.what());
        return 2;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "vesmire-snapshot: error: %s\n", e.what());
        return 1;
    }
}

// vesmire-render: renders audio files through the Vesmire VST3 plug-in, loaded
// the way a DAW loads it.

#include "CommandLine.h"
#include "HostedPlugin.h"
#include "PresetFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <iostream>

#if ! defined(_WIN32)
    #include <unistd.h>
#endif

using namespace vesmire::render;

namespace
{
/** Loads the plug-in's factory preset or preset file the options name, then their settings. */
void applySettings (HostedPlugin& plugin, const Options& options)
{
    if (! options.preset.empty())
        plugin.loadPreset (findPreset (options.preset, juce::File (VESMIRE_FACTORY_PRESET_FOLDER)));

    for (const auto& [id, value] : options.settings)
        plugin.set (id, value);
}

bool stderrIsTerminal()
{
#if defined(_WIN32)
    return false;
#else
    return ::isatty (2) != 0;
#endif
}

/** A one-line progress bar on stderr, redrawn in place. */
class Progress
{
public:
    Progress (juce::int64 total, bool enabled) : totalSamples (total), shown (enabled) {}

    void update (juce::int64 done)
    {
        if (! shown || totalSamples <= 0)
            return;

        const auto percent = (int) (100 * done / totalSamples);

        if (percent == lastPercent)
            return;

        lastPercent = percent;
        const auto filled = percent * 40 / 100;
        std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(), std::string ((size_t) (40 - filled), ' ').c_str(), percent);
        std::fflush (stderr);
    }

    ~Progress()
    {
        if (shown && lastPercent >= 0)
            std::fprintf (stderr, "\r%60s\r", "");
    }

private:
    juce::int64 totalSamples;
    bool shown;
    int lastPercent = -1;
};

std::unique_ptr<juce::AudioFormatReader> openInput (const std::string& path)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    if (! file.existsAsFile())
        throw RenderError ("cannot read " + path + ": no such file");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        throw RenderError ("cannot read " + path + ": not a readable WAV, AIFF or FLAC file");

    return reader;
}

struct Levels
{
    double peak = 0.0;
    double sumOfSquares = 0.0;
    juce::int64 count = 0;

    void add (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            for (int n = 0; n < buffer.getNumSamples(); ++n)
            {
                const double x = buffer.getSample (c, n);
                peak = std::max (peak, std::abs (x));
                sumOfSquares += x * x;
            }

            count += buffer.getNumSamples();
        }
    }

    static std::string dbfs (double level)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%.1f dBFS", level > 0.0 ? 20.0 * std::log10 (level) : -INFINITY);
        return text;
    }
};

int render (const Options& options)
{
    auto reader = openInput (options.inputPath);
    const auto channels = (int) reader->numChannels;

    if (channels < 1 || channels > 2)
        throw RenderError ("unsupported channel count " + std::to_string (channels) + " in " + options.inputPath + ": the plug-in takes mono or stereo");

    HostedPlugin plugin (options.pluginPath, reader->sampleRate, options.blockSize);
    plugin.useChannels (channels);
    applySettings (plugin, options);

    plugin.setTempo (options.tempo);
    plugin.prepare();

    // Write beside the destination and rename at the end, so a failed or
    // interrupted render never leaves a partial file under the output's name.
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (options.outputPath);
    const juce::TemporaryFile temporary (output, juce::TemporaryFile::useHiddenFile);

    Levels levels;
    {
        auto stream = temporary.getFile().createOutputStream();

        if (stream == nullptr)
            throw RenderError ("cannot write " + options.outputPath + ": " + output.getParentDirectory().getFullPathName().toStdString() + " is not writable");

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), reader->sampleRate, (unsigned int) channels, options.bits, {}, 0));

        if (writer == nullptr)
            throw RenderError ("cannot write " + options.outputPath + ": unsupported output format");

        stream.release();

        const auto total = reader->lengthInSamples;
        Progress progress (total, ! options.quiet && stderrIsTerminal() && total > (juce::int64) (reader->sampleRate * 10));
        juce::AudioBuffer<float> buffer (channels, options.blockSize);

        for (juce::int64 position = 0; position < total;)
        {
            // A block ends where the tempo changes: the host tells one tempo per block.
            auto end = std::min<juce::int64> (position + options.blockSize, total);

            for (const auto& change : options.tempo)
                if (change.from > position && change.from < end)
                    end = change.from;

            const auto length = (int) (end - position);
            buffer.setSize (channels, length, false, false, true);

            if (! reader->read (&buffer, 0, length, position, true, true))
                throw RenderError ("cannot read " + options.inputPath + ": the file ends early or is damaged");

            plugin.process (buffer);
            levels.add (buffer);

            if (! writer->writeFromAudioSampleBuffer (buffer, 0, length))
                throw RenderError ("cannot write " + options.outputPath + ": the disk refused the data");

            position += length;
            progress.update (position);
        }

        if (! writer->flush())
            throw RenderError ("cannot write " + options.outputPath + ": the disk refused the data");
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        throw RenderError ("cannot write " + options.outputPath + ": could not move the finished file into place");

    if (! options.quiet)
    {
        const auto rms = levels.count > 0 ? std::sqrt (levels.sumOfSquares / (double) levels.count) : 0.0;
        std::printf ("wrote %s (%.2f s, %d Hz, %d ch, %d-bit): peak %s, RMS %s\n", options.outputPath.c_str(),
                     (double) reader->lengthInSamples / reader->sampleRate, (int) reader->sampleRate, channels, options.bits,
                     Levels::dbfs (levels.peak).c_str(), Levels::dbfs (rms).c_str());
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> arguments (argv + 1, argv + argc);

    try
    {
        const auto options = parseCommandLine (arguments, VESMIRE_DEFAULT_VST3_BUNDLE);

        if (options.help)
        {
            std::cout << usageText();
            return 0;
        }

        const juce::ScopedJuceInitialiser_GUI juce;

        if (options.info)
        {
            HostedPlugin plugin (options.pluginPath, 48000.0, 512);
            plugin.printInfo (std::cout);
            return 0;
        }

        if (options.values)
        {
            HostedPlugin plugin (options.pluginPath, 48000.0, 512);
            applySettings (plugin, options);
            plugin.printValues (std::cout);
            return 0;
        }

        return render (options);
    }
    catch (const UsageError& e)
    {
        std::fprintf (stderr, "vesmire-render: error: %s\n", e.what());
        return 2;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "vesmire-render: error: %s\n", e.what());
        return 1;
    }
}

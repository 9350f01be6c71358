// vesmire-render: renders audio files through the Vesmire VST3 plug-in, loaded
// the way a DAW loads it.

#include "CommandLine.h"
#include "DefaultLocations.h"
#include "HostedPlugin.h"
#include "InterruptGuard.h"
#include "OutputFormat.h"
#include "PresetFiles.h"
#include "engine/ChorusEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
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
    // The preset comes first because it replaces the plug-in's whole state; settings made before
    // it would be lost. Settings run in the order given, so the last one for a parameter stands.
    if (! options.preset.empty())
        plugin.loadPreset (findPreset (options.preset, DefaultLocations::presetFolders()));

    for (const auto& setting : options.settings)
        plugin.set (setting);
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
    // Draws nothing unless enabled; the destructor wipes the line, also when an exception leaves
    // the render early.
    Progress (juce::int64 total, bool enabled) : totalSamples (total), shown (enabled) {}

    void update (juce::int64 done)
    {
        // An empty input would otherwise divide by zero below.
        if (! shown || totalSamples <= 0)
            return;

        const auto percent = (int) (100 * done / totalSamples);

        // Many blocks fall within one percent, so the line is redrawn only when the whole number
        // changes.
        if (percent == lastPercent)
            return;

        lastPercent = percent;
        // The bar is 40 cells wide: 25 percent fills 25 * 40 / 100 = 10 of them.
        const auto filled = percent * 40 / 100;
        std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(), std::string ((size_t) (40 - filled), ' ').c_str(), percent);
        std::fflush (stderr);
    }

    ~Progress()
    {
        // Sixty blanks cover the 47 columns of the bar. A lastPercent of -1 means that nothing was
        // drawn and there is nothing to wipe.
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

// Collects peak and energy over the whole output, with the channels taken together. A stereo block
// of 512 frames adds 1024 to count, so the RMS is an average over both channels.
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
        // Full scale is 1.0, so a level of 0.5 reads -6.0 dBFS. Silence has no logarithm and is
        // printed as minus infinity.
        std::snprintf (text, sizeof (text), "%.1f dBFS", level > 0.0 ? 20.0 * std::log10 (level) : -INFINITY);
        return text;
    }
};

/** Whether an audio file reads back with the given length and channels. */
bool holdsFrames (const juce::File& file, juce::int64 frames, int channels)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> written (formats.createReaderFor (file));
    // A file that no format can open counts as not holding the frames, the same as one that is too
    // short.
    return written != nullptr && written->lengthInSamples == frames && (int) written->numChannels == channels;
}

/** Whether two paths name one file, through links and different spellings alike. */
bool isSameFile (const std::string& a, const std::string& b)
{
    std::error_code error;
    // An output that does not exist yet gives false here, through the error code instead of an
    // exception, and the render goes on.
    return std::filesystem::equivalent (std::filesystem::u8path (a), std::filesystem::u8path (b), error) && ! error;
}

// Returns an empty pointer when the format is not built in or refuses the rate, channels or bits.
// On success the writer owns the stream and the caller's pointer is empty; on failure the caller
// still owns it.
std::unique_ptr<juce::AudioFormatWriter> createWriter (const OutputFormat& format, std::unique_ptr<juce::OutputStream>& stream,
                                                       double sampleRate, int channels)
{
    std::unique_ptr<juce::AudioFormat> kind;

    switch (format.kind)
    {
        case OutputFormat::Kind::aiff:
            kind = std::make_unique<juce::AiffAudioFormat>();
            break;
        case OutputFormat::Kind::flac:
#if JUCE_USE_FLAC
            kind = std::make_unique<juce::FlacAudioFormat>();
#endif
            break;
        case OutputFormat::Kind::wav:
            kind = std::make_unique<juce::WavAudioFormat>();
            break;
    }

    if (kind == nullptr)
        return {};

    std::unique_ptr<juce::AudioFormatWriter> writer (kind->createWriterFor (stream.get(), sampleRate, (unsigned int) channels, format.bits, {}, 0));

    // The writer deletes the stream when it closes, so the caller's pointer has to let go of it or
    // it would be deleted twice.
    if (writer != nullptr)
        stream.release();

    return writer;
}

// Runs one file through the plug-in: check the input, set up the plug-in, render block by block
// into a temporary file, read that file back and move it into place. A failure throws at any step,
// and the old output stays untouched until the move.
int render (const Options& options, InterruptGuard& interrupt)
{
    // Checked before anything is read or written: the render replaces the output at its end.
    if (isSameFile (options.inputPath, options.outputPath))
        throw UsageError ("cannot write " + options.outputPath + ": it is the input file itself; give the output another name");

    const auto& format = options.output;
    // The input is opened before the plug-in because its rate and channel count decide how the
    // plug-in is set up.
    auto reader = openInput (options.inputPath);
    const auto channels = (int) reader->numChannels;

    if (channels < 1 || channels > 2)
        throw RenderError ("unsupported channel count " + std::to_string (channels) + " in " + options.inputPath + ": the plug-in takes mono or stereo");

    // Outside these rates the plug-in stays silent by design; a silent file would be no render.
    if (! vesmire::ChorusEngine::supportsSampleRate (reader->sampleRate))
    {
        char rate[64];
        // A whole rate prints without decimals, as "500 Hz"; a fractional one keeps them, as
        // "999.5 Hz".
        std::snprintf (rate, sizeof (rate), reader->sampleRate == std::floor (reader->sampleRate) ? "%.0f Hz" : "%g Hz", reader->sampleRate);
        throw RenderError ("cannot render " + options.inputPath + ": its sample rate, " + rate
                           + ", is outside the 1 kHz to 1 MHz the plug-in plays at (it stays silent there)");
    }

    const auto pluginPath = options.pluginPath.empty() ? DefaultLocations::bundle().getFullPathName().toStdString() : options.pluginPath;
    HostedPlugin plugin (pluginPath, reader->sampleRate, options.blockSize);
    plugin.useChannels (channels);
    applySettings (plugin, options);

    plugin.setTempo (options.tempo);
    // Comes after the layout, settings and tempo, so the plug-in prepares with what it will play.
    plugin.prepare();

    // Write beside the destination and rename at the end, so a failed or
    // interrupted render never leaves a partial file under the output's name.
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (options.outputPath);
    // Its destructor deletes the temporary file, which is how an exception from here on cleans up.
    const juce::TemporaryFile temporary (output, juce::TemporaryFile::useHiddenFile);

    Levels levels;
    {
        // The inner scope closes the writer, and with it the file, before the file is read back
        // and moved.
        std::unique_ptr<juce::OutputStream> stream = temporary.getFile().createOutputStream();

        if (stream == nullptr)
            throw RenderError ("cannot write " + options.outputPath + ": " + output.getParentDirectory().getFullPathName().toStdString() + " is not writable");

        const auto writer = createWriter (format, stream, reader->sampleRate, channels);

        if (writer == nullptr)
            throw RenderError ("cannot write " + options.outputPath + ": " + format.name() + " cannot hold " + std::to_string (format.bits) + "-bit audio at "
                               + std::to_string ((long long) reader->sampleRate) + " Hz");

        const auto total = reader->lengthInSamples;
        // Short inputs get no bar: at 48000 Hz it takes more than 480000 samples, ten seconds.
        Progress progress (total, ! options.quiet && stderrIsTerminal() && total > (juce::int64) (reader->sampleRate * 10));
        juce::AudioBuffer<float> buffer (channels, options.blockSize);

        for (juce::int64 position = 0; position < total;)
        {
            interrupt.check();

            // A block ends where the tempo changes: the host tells one tempo per block.
            auto end = std::min<juce::int64> (position + options.blockSize, total);

            // Ends the block at the nearest change ahead. With blocks of 512 and changes at 300
            // and 400, the blocks start at 0, 300 and 400. A change at position itself does not
            // cut, so a block is never empty and the loop moves on.
            for (const auto& change : options.tempo)
                if (change.from > position && change.from < end)
                    end = change.from;

            const auto length = (int) (end - position);
            // Shrinks or grows within the memory already held; a block is never longer than the
            // blockSize the plug-in was prepared for.
            buffer.setSize (channels, length, false, false, true);

            if (! reader->read (&buffer, 0, length, position, true, true))
                throw RenderError ("cannot read " + options.inputPath + ": the file ends early or is damaged");

            // Works in place: the buffer holds the input before this call and the output after it.
            // The play head moves on by the same length, so it stays level with position.
            plugin.process (buffer);
            levels.add (buffer);

            if (! writer->writeFromAudioSampleBuffer (buffer, 0, length))
                throw RenderError ("cannot write " + options.outputPath + ": the disk refused the data");

            position += length;
            progress.update (position);
        }

    }

    // The writers finish their files as they close (only WAV's can be flushed before), so
    // the finished file is read back: what a disk refused shows as missing frames.
    if (! holdsFrames (temporary.getFile(), reader->lengthInSamples, channels))
        throw RenderError ("cannot write " + options.outputPath + ": the disk refused the data");

    // The last point where a signal still discards the render. One that comes later leaves the
    // finished file in place, and main then ends the program by that signal.
    interrupt.check();

    if (! temporary.overwriteTargetFileWithTemporary())
        throw RenderError ("cannot write " + options.outputPath + ": could not move the finished file into place");

    if (! options.quiet)
    {
        // An empty input has no samples to divide by, so its RMS is 0.
        const auto rms = levels.count > 0 ? std::sqrt (levels.sumOfSquares / (double) levels.count) : 0.0;
        // The format's name is added for formats other than WAV: "32-bit" for a WAV file, "24-bit
        // FLAC" for a FLAC one.
        std::printf ("wrote %s (%.2f s, %d Hz, %d ch, %d-bit%s): peak %s, RMS %s\n", options.outputPath.c_str(),
                     (double) reader->lengthInSamples / reader->sampleRate, (int) reader->sampleRate, channels, format.bits,
                     format.kind == OutputFormat::Kind::wav ? "" : (std::string (" ") + format.name()).c_str(),
                     Levels::dbfs (levels.peak).c_str(), Levels::dbfs (rms).c_str());
    }

    return 0;
}
} // namespace

// Parses the arguments, then runs one of four modes: help, info, values or render, the first that
// was asked for in this order. Exit codes are 0 for success, 2 for a UsageError and 1 for other
// exceptions; a signal ends the program as that signal.
int main (int argc, char** argv)
{
    const std::vector<std::string> arguments (argv + 1, argv + argc);

    try
    {
        auto options = parseCommandLine (arguments);

        if (options.help)
        {
            std::cout << usageText();
            return 0;
        }

        // Declared before the plug-ins so that it is destroyed after them: JUCE has to be running
        // for as long as one is loaded. Help returns earlier and needs none of it.
        const juce::ScopedJuceInitialiser_GUI juce;

        // A render looks up its default bundle later, in render(), so that a bad input file is
        // reported first.
        if ((options.info || options.values) && options.pluginPath.empty())
            options.pluginPath = DefaultLocations::bundle().getFullPathName().toStdString();

        if (options.info)
        {
            // No audio is played in this mode; the rate and block size just fill what the
            // constructor asks for.
            HostedPlugin plugin (options.pluginPath, 48000.0, 512);
            plugin.printInfo (std::cout);
            return 0;
        }

        if (options.values)
        {
            HostedPlugin plugin (options.pluginPath, 48000.0, 512);
            // The preset and settings are applied first, so the list shows what a render with the
            // same options would use.
            applySettings (plugin, options);
            plugin.printValues (std::cout);
            return 0;
        }

        // From here on an interrupted render removes its unfinished file before it ends.
        InterruptGuard interrupt;
        const auto result = render (options, interrupt);

        // Catches a signal that came after the last check in render(), which would otherwise pass
        // unnoticed.
        if (const auto signal = interrupt.pendingSignal(); signal != 0)
            InterruptGuard::endBy (signal);

        return result;
    }
    catch (const Interrupted& e)
    {
        // Interrupted is a std::runtime_error, so its handler has to stand before the one for
        // std::exception. By now unwinding has removed the temporary file and restored the earlier
        // signal handlers.
        std::fprintf (stderr, "vesmire-render: interrupted; nothing was written\n");
        InterruptGuard::endBy (e.signal);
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

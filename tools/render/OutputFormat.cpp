/*
 * Chooses the output's format from the path's extension and its bit depth from --bits or the
 * format's default. A combination the format cannot hold ends in a UsageError, so a mistake shows
 * before any audio is read.
 */
#include "OutputFormat.h"

#include "CommandLine.h"

#include <algorithm>
#include <cctype>

namespace vesmire::render
{

#ifndef JUCE_USE_FLAC
    #error "the framework's settings for the host tools name no JUCE_USE_FLAC"
#endif

namespace
{
#if JUCE_USE_FLAC
constexpr bool writesFlac = true;
constexpr const char* writtenExtensions = ".wav, .aiff or .flac";
#else
constexpr bool writesFlac = false;
constexpr const char* writtenExtensions = ".wav or .aiff";
#endif

std::string extensionOf (const std::string& path)
{
    // Folders are cut off first, so the dot in "takes.d/one" is not taken for an extension.
    // "Take.WAV" gives ".wav", while ".wav" alone is a name without an extension and gives an
    // empty string.
    const auto slash = path.find_last_of ("/\\");
    const auto name = slash == std::string::npos ? path : path.substr (slash + 1);
    const auto dot = name.find_last_of ('.');

    if (dot == std::string::npos || dot == 0)
        return {};

    auto extension = name.substr (dot);
    // std::tolower is undefined for negative values, hence the unsigned char.
    std::transform (extension.begin(), extension.end(), extension.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return extension;
}
} // namespace

const char* OutputFormat::name() const
{
    switch (kind)
    {
        case Kind::aiff:
            return "AIFF";
        case Kind::flac:
            return "FLAC";
        case Kind::wav:
            break;
    }

    return "WAV";
}

// In a build without FLAC, ".flac" falls through to the last error, which lists what can be
// written.
OutputFormat outputFormatFor (const std::string& path, std::optional<int> bits)
{
    const auto extension = extensionOf (path);
    OutputFormat format;

    if (extension == ".wav")
        format.kind = OutputFormat::Kind::wav;
    else if (extension == ".aif" || extension == ".aiff")
        format.kind = OutputFormat::Kind::aiff;
    else if (extension == ".flac" && writesFlac)
        format.kind = OutputFormat::Kind::flac;
    else if (extension.empty())
        throw UsageError ("cannot write " + path + ": name the output " + writtenExtensions + " to say which format it gets");
    else
        throw UsageError ("cannot write " + path + ": vesmire-render writes " + writtenExtensions + " files, not " + extension);

    // WAV takes samples as the plug-in gives them; the others only whole numbers.
    const auto holdsFloat = format.kind == OutputFormat::Kind::wav;
    // Without --bits, "a.wav" gets 32 and "a.aiff" 24.
    format.bits = bits.value_or (holdsFloat ? 32 : 24);

    if (format.bits == 32 && ! holdsFloat)
        throw UsageError (std::string ("--bits 32 writes 32-bit float, which only a .wav output holds; ") + format.name() + " takes --bits 16 or 24");

    return format;
}

} // namespace vesmire::render

#pragma once

#include <optional>
#include <string>

namespace vesmire::render
{

/** What the output file holds, as its name asks: WAV (.wav), AIFF (.aiff, .aif) or FLAC
    (.flac, where the build reads and writes FLAC), in any case. */
struct OutputFormat
{
    enum class Kind
    {
        wav,
        aiff,
        flac
    };

    Kind kind = Kind::wav;
    int bits = 32; // 16 or 24: PCM; 32: float, in WAV only

    const char* name() const;
};

/** The format for an output path and the --bits the user gave, if any: WAV defaults to
    32-bit float, AIFF and FLAC, which hold whole-number samples only, to 24-bit. Throws
    UsageError for a name whose extension names no format written here, or bits the
    format cannot hold. */
OutputFormat outputFormatFor (const std::string& path, std::optional<int> bits);

} // namespace vesmire::render

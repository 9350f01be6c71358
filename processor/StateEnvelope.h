#pragma once

#include <cstdint>

/** The framework's small binary envelope around a saved state's XML text: a magic
    number and the text's length, both 32-bit little-endian, then the text and a zero
    byte. Projects saved by any version carry it, so it never changes. */
namespace StateEnvelope
{
/** The bytes 56 43 32 21, "VC2!". */
inline constexpr std::uint32_t magic = 0x21324356;
inline constexpr int headerSize = 8;
} // namespace StateEnvelope

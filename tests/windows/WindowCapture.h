#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesmire::test
{

/** A rectangle of pixels: left, top, width, height. */
struct Area
{
    int x, y, w, h;
};

/** What a window showed at one moment: its pixels as 0xRRGGBB, rows top to bottom. */
struct WindowCapture
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at (int x, int y) const { return pixels[(size_t) (y * width + x)]; }

    /** Pixels that differ from other's inside the area (clipped to both pictures). */
    int countDifferences (const WindowCapture& other, Area area) const;

    /** Writes an uncompressed 24-bit BMP; false if the file cannot be written. */
    bool writeBmp (const std::string& path) const;
};

} // namespace vesmire::test

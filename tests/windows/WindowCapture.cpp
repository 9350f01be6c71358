#include "WindowCapture.h"

#include <algorithm>
#include <fstream>

namespace vesmire::test
{

int WindowCapture::countDifferences (const WindowCapture& other, Area area) const
{
    const auto right = std::min ({ area.x + area.w, width, other.width });
    const auto bottom = std::min ({ area.y + area.h, height, other.height });
    int count = 0;

    for (int row = std::max (area.y, 0); row < bottom; ++row)
        for (int column = std::max (area.x, 0); column < right; ++column)
            count += at (column, row) != other.at (column, row) ? 1 : 0;

    return count;
}

namespace
{
void putLittleEndian (std::vector<char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back (static_cast<char> ((value >> (8 * i)) & 0xff));
}
} // namespace

bool WindowCapture::writeBmp (const std::string& path) const
{
    // Rows are padded to four bytes and stored bottom to top, blue first.
    const auto rowBytes = static_cast<std::uint32_t> ((3 * width + 3) & ~3);
    const auto imageBytes = rowBytes * static_cast<std::uint32_t> (height);
    const std::uint32_t headerBytes = 14 + 40;

    std::vector<char> file;
    file.reserve (headerBytes + imageBytes);
    file.push_back ('B');
    file.push_back ('M');
    putLittleEndian (file, headerBytes + imageBytes, 4);
    putLittleEndian (file, 0, 4);
    putLittleEndian (file, headerBytes, 4);
    putLittleEndian (file, 40, 4);
    putLittleEndian (file, static_cast<std::uint32_t> (width), 4);
    putLittleEndian (file, static_cast<std::uint32_t> (height), 4);
    putLittleEndian (file, 1, 2);
    putLittleEndian (file, 24, 2);
    putLittleEndian (file, 0, 4); // no compression
    putLittleEndian (file, imageBytes, 4);
    putLittleEndian (file, 3780, 4); // 96 dots per inch, in dots per metre
    putLittleEndian (file, 3780, 4);
    putLittleEndian (file, 0, 4);
    putLittleEndian (file, 0, 4);

    for (int y = height - 1; y >= 0; --y)
    {
        for (int x = 0; x < width; ++x)
            putLittleEndian (file, at (x, y), 3);

        file.resize (file.size() + rowBytes - static_cast<std::uint32_t> (3 * width), 0);
    }

    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (file.data(), static_cast<std::streamsize> (file.size()));
    return static_cast<bool> (out);
}

} // namespace vesmire::test

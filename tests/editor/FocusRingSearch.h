#pragma once

#include "X11Window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

namespace vesmire::test
{

/** The focus ring's colour: the window's accent, 0xRRGGBB. */
constexpr std::uint32_t ringAccent = 0x42a2c8;

struct Area
{
    int x, y, w, h;
};

/** A place the keyboard focus stops at, in a captured window's units. */
struct Stop
{
    std::string name;
    Area around; // where the ring may draw
    float middleX, middleY; // where the lines that cross the ring start: the dial's centre, or the middle of the area
};

inline int channel (std::uint32_t pixel, int shift) { return (int) ((pixel >> shift) & 0xff); }

inline bool near (std::uint32_t a, std::uint32_t b, int levels)
{
    for (const auto shift : { 0, 8, 16 })
        if (std::abs (channel (a, shift) - channel (b, shift)) > levels)
            return false;

    return true;
}

// The ring's colour, or within a few levels of it where the smoothing of a curve leaves a
// pixel not quite covered.
inline bool isAccent (std::uint32_t pixel) { return near (pixel, ringAccent, 16); }

// A repaint of part of a window may round an edge's smoothing a level differently.
inline bool differ (std::uint32_t a, std::uint32_t b) { return ! near (a, b, 2); }

/** Whether two captures show the same picture, but for such rounding. */
inline bool samePicture (const X11Capture& a, const X11Capture& b)
{
    return a.width == b.width && a.height == b.height
        && std::equal (a.pixels.begin(), a.pixels.end(), b.pixels.begin(), [] (auto x, auto y) { return ! differ (x, y); });
}

/** WCAG's relative luminance of an sRGB colour. */
inline double luminance (std::uint32_t pixel)
{
    const auto linear = [&] (int shift) {
        const auto c = channel (pixel, shift) / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (16) + 0.7152 * linear (8) + 0.0722 * linear (0);
}

inline double contrast (std::uint32_t a, std::uint32_t b)
{
    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

/** The ring as one line of pixels crosses it, going out from the ringed control's middle. */
struct Crossing
{
    int width = 0;              // the widest run of the ring's colour among the changed pixels
    double worstContrast = 0.0; // the ring's colour against the pixels bordering that run
};

/** What the ring drew: how the window differs from the same window with no ring. */
struct RingFound
{
    int changed = 0; // changed pixels anywhere
    int outside = 0; // changed pixels outside the area the ring may draw in
    std::string firstOutside;
    int ringPixels = 0;
    Crossing left, right, top, bottom;

    bool surrounds (int minimumWidth) const
    {
        return left.width >= minimumWidth && right.width >= minimumWidth && top.width >= minimumWidth && bottom.width >= minimumWidth;
    }

    /** A ring at least this wide all round the stop, at 3:1 at least against what borders it. */
    bool ringed (int minimumWidth) const
    {
        const auto sides = { left, right, top, bottom };
        return surrounds (minimumWidth) && std::all_of (sides.begin(), sides.end(), [] (const Crossing& side) { return side.worstContrast >= 3.0; });
    }

    /** That ring, and no change anywhere else. */
    bool shows (int minimumWidth) const { return outside == 0 && ringed (minimumWidth); }

    std::string describe() const
    {
        std::ostringstream text;
        text << outside << " changed pixel(s) outside its area" << firstOutside << ", " << ringPixels << " of the ring's colour; widths left "
             << left.width << ", right " << right.width << ", top " << top.width << ", bottom " << bottom.width << "; contrast at least "
             << std::min ({ left.worstContrast, right.worstContrast, top.worstContrast, bottom.worstContrast }) << ":1";
        return text.str();
    }
};

/** Looks for the ring around a stop: where a window shown now differs from it with no ring. */
class RingSearch
{
public:
    RingSearch (const X11Capture& shownNow, const X11Capture& withoutRing, const Stop& stop, float scale)
        : shown (shownNow)
        , plain (withoutRing)
    {
        const auto& around = stop.around;
        middleX = (int) std::floor (stop.middleX * scale);
        middleY = (int) std::floor (stop.middleY * scale);
        left = (int) std::floor ((float) around.x * scale);
        top = (int) std::floor ((float) around.y * scale);
        right = std::min (shown.width, (int) std::ceil ((float) (around.x + around.w) * scale));
        bottom = std::min (shown.height, (int) std::ceil ((float) (around.y + around.h) * scale));
    }

    RingFound find() const
    {
        RingFound found;

        for (int y = 0; y < shown.height; ++y)
        {
            for (int x = 0; x < shown.width; ++x)
            {
                if (! changed (x, y))
                    continue;

                ++found.changed;

                if (x < left || x >= right || y < top || y >= bottom)
                {
                    if (found.outside++ < 5)
                        found.firstOutside += " (" + std::to_string (x) + ", " + std::to_string (y) + ")";
                }
                else if (isAccent (shown.at (x, y)))
                    ++found.ringPixels;
            }
        }

        found.left = cross (middleX, middleY, -1, 0);
        found.right = cross (middleX, middleY, 1, 0);
        found.top = cross (middleX, middleY, 0, -1);
        found.bottom = cross (middleX, middleY, 0, 1);
        return found;
    }

private:
    bool changed (int x, int y) const { return differ (shown.at (x, y), plain.at (x, y)); }

    bool ring (int x, int y) const
    {
        return x >= left && x < right && y >= top && y < bottom && changed (x, y) && isAccent (shown.at (x, y));
    }

    Crossing cross (int x, int y, int dx, int dy) const
    {
        Crossing best;

        while (x >= left && x < right && y >= top && y < bottom)
        {
            if (! ring (x, y))
            {
                x += dx;
                y += dy;
                continue;
            }

            const auto startX = x, startY = y;
            int width = 0;

            for (; ring (x, y); x += dx, y += dy)
                ++width;

            if (width > best.width)
            {
                best.width = width;
                const auto before = shown.at (startX - dx, startY - dy);
                const auto after = x >= 0 && x < shown.width && y >= 0 && y < shown.height ? shown.at (x, y) : 0u;
                best.worstContrast = std::min (contrast (ringAccent, before), contrast (ringAccent, after));
            }
        }

        return best;
    }

    const X11Capture& shown;
    const X11Capture& plain;
    int middleX, middleY, left, top, right, bottom;
};

} // namespace vesmire::test

#pragma once

#include <cmath>
#include <cstdint>

#include "StereoSample.h"

namespace vesmire
{

enum class LfoShape : std::int32_t
{
    sineWave,
    triangleWave
};

/** A table oscillator read with linear interpolation at any phase offset, so one
    oscillator can feed both channels a fixed distance apart.

    The tables are part of the value (two times 8 KiB): no heap, no trigonometry
    on the audio path.
*/
struct WavetableLfo
{
    static constexpr int tableSize = 1024;
    static_assert ((tableSize & (tableSize - 1)) == 0, "positions wrap with a mask");

    explicit WavetableLfo (double initialFrequency) noexcept
        : frequency (initialFrequency)
    {
        constexpr double pi = 3.141592653589793;

        for (int i = 0; i < tableSize; ++i)
        {
            const auto point = static_cast<double> (i);
            sineTable[i] = std::sin (2.0 * pi * point / 1024.0);

            if (i < 256)
                triangleTable[i] = point / 256.0;
            else if (i < 768)
                triangleTable[i] = 1.0 - (point - 256.0) / 256.0;
            else
                triangleTable[i] = (point - 768.0) / 256.0 - 1.0;
        }
    }

    /** Starts a new run: the 0 degree read begins at the rising zero crossing. */
    void setSampleRate (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        phase = 0.0;
        updateIncrement();
    }

    void setFrequency (double newFrequency) noexcept
    {
        if (newFrequency != frequency)
        {
            frequency = newFrequency;
            updateIncrement();
        }
    }

    void setShape (LfoShape newShape) noexcept { shape = newShape; }

    void advance() noexcept { phase = stepped (phase, increment); }

    double getValue (double phaseOffsetDegrees) const noexcept
    {
        auto offset = phaseOffsetDegrees;

        // fmod is exact, so this equals subtracting whole turns one by one.
        if (! (offset >= 0.0 && offset < 360.0))
            offset = foldDegrees (offset);

        auto pos = offset * 1024.0 / 360.0 + phase;

        if (pos >= 1024.0)
            pos -= 1024.0;

        return readTable (currentTable(), pos);
    }

    /** The reads at 0 and 180 degrees, as getValue (0.0) and getValue (180.0) give
        them, bit for bit, both at once: lane 0 at 0 degrees, lane 1 at 180. */
    StereoSample getValuesHalfCycleApart() const noexcept { return valuesHalfCycleApart (currentTable(), phase); }

    /** advance() then getValuesHalfCycleApart(), count times, handing each pair of reads
        to visit (n, reads): the same bits, with the phase and the table held close by. */
    template <typename Visit>
    void sweepHalfCycleApart (int count, Visit&& visit) noexcept
    {
        const auto* table = currentTable();
        const auto step = increment;
        auto p = phase;

        for (int n = 0; n < count; ++n)
        {
            p = stepped (p, step);
            visit (n, valuesHalfCycleApart (table, p));
        }

        phase = p;
    }

    double getFrequency() const noexcept { return frequency; }
    double getPhase() const noexcept { return phase; }
    LfoShape getShape() const noexcept { return shape; }

    double sineTable[tableSize];
    double triangleTable[tableSize];
    double frequency;
    double sampleRate = 0.0;
    double phase = 0.0;
    LfoShape shape = LfoShape::sineWave;

private:
    const double* currentTable() const noexcept { return shape == LfoShape::triangleWave ? triangleTable : sineTable; }

    static double stepped (double p, double step) noexcept
    {
        p = p + step;

        if (p >= 1024.0)
            p -= 1024.0;

        // Only a tempo far outside any musical range gets here; keep the read in the table.
        if (! (p >= 0.0 && p < 1024.0))
            p = foldIntoTable (p);

        return p;
    }

    static StereoSample valuesHalfCycleApart (const double* table, double p) noexcept
    {
        // 0 x 1024 / 360 is exactly 0 and 180 x 1024 / 360 exactly 512; only the
        // second read can pass the table's end, and subtracting 0 changes nothing.
        const auto full = StereoSample::splat (1024.0);
        auto pos = StereoSample::of (0.0, 512.0) + StereoSample::splat (p);
        pos = pos - StereoSample::ifAtLeast (pos, full, full, StereoSample::splat (0.0));

        const auto index = StereoIndex::of (pos);
        const auto here = StereoSample::of (table[index.left], table[index.right]);
        // Both positions lie in [0, 1024): the point after 1023 is 0, which the mask gives cheaply.
        const auto next = StereoSample::of (table[(index.left + 1) & (tableSize - 1)], table[(index.right + 1) & (tableSize - 1)]);
        return here + (next - here) * index.fraction;
    }

    static double readTable (const double* table, double pos) noexcept
    {
        const auto i = static_cast<int> (pos);
        const auto f = pos - i;
        const auto j = (i + 1) % tableSize;
        return table[i] + (table[j] - table[i]) * f;
    }

    // The step depends only on frequency and rate, so it is computed when either changes.
    void updateIncrement() noexcept
    {
        increment = sampleRate > 0.0 ? frequency * 1024.0 / sampleRate : 0.0;
    }

    static double foldDegrees (double degrees) noexcept
    {
        if (! std::isfinite (degrees))
            return 0.0;

        degrees = std::fmod (degrees, 360.0);
        return degrees < 0.0 ? (degrees + 360.0 < 360.0 ? degrees + 360.0 : 0.0) : degrees;
    }

    static double foldIntoTable (double p) noexcept
    {
        if (! std::isfinite (p))
            return 0.0;

        p = std::fmod (p, 1024.0);
        return p < 0.0 ? (p + 1024.0 < 1024.0 ? p + 1024.0 : 0.0) : p;
    }

    double increment = 0.0;
};

} // namespace vesmire

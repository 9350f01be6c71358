#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "StereoSample.h"

namespace vesmire
{

/** A circular store of past samples for one channel, read at a fractional delay
    in milliseconds with linear interpolation.

    Per sample the caller reads first, then writes the new input, then advances:
    that is what lets a read at the longest delay still find the oldest sample.
*/
class DelayLine
{
public:
    explicit DelayLine (double maximumDelayMs) noexcept
        : maxDelayMs (maximumDelayMs)
    {
    }

    DelayLine (const DelayLine&) = delete;
    DelayLine& operator= (const DelayLine&) = delete;

    /** Sizes the line for a sample rate and empties it. Allocates, so never call
        it while audio runs. */
    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        // Release first: if the allocation throws, the line has no buffer rather than a stale one.
        buffer.reset();
        length = 1 + static_cast<std::int32_t> (sampleRate * maxDelayMs / 1000.0);
        buffer.reset (new double[static_cast<std::size_t> (length)]());
        writeIndex = 0;
    }

    /** Empties the line, as prepare() leaves it, without allocating. */
    void clear() noexcept
    {
        if (buffer != nullptr)
            std::fill (buffer.get(), buffer.get() + length, 0.0);

        writeIndex = 0;
    }

    void write (double sample) noexcept { buffer[static_cast<std::size_t> (writeIndex)] = sample; }

    void advance() noexcept
    {
        if (++writeIndex >= length)
            writeIndex = 0;
    }

    double read (double delayMs) const noexcept
    {
        return readSamplesBack (limitDelay (delayMs) * sampleRate / 1000.0);
    }

    /** read() on two lines at once, lane by lane: lane 0 from left, lane 1 from right.
        Gives read()'s bits for each. */
    static StereoSample readPair (const DelayLine& left, const DelayLine& right, StereoSample delayMs) noexcept
    {
        return readPairAt (left, right, positionsFor (left, right, delayMs));
    }

    /** The first half of readPair(): how many whole samples back each line reads, and the
        fraction between that sample and the one before it. */
    static StereoIndex positionsFor (const DelayLine& left, const DelayLine& right, StereoSample delayMs) noexcept
    {
        const auto maxima = StereoSample::of (left.maxDelayMs, right.maxDelayMs);
        const auto zero = StereoSample::splat (0.0);
        auto d = StereoSample::ifLess (maxima, delayMs, maxima, delayMs);
        d = StereoSample::ifAtLeast (d, zero, d, zero);

        return StereoIndex::of (d * StereoSample::of (left.sampleRate, right.sampleRate) / StereoSample::splat (1000.0));
    }

    /** The second half of readPair(): the interpolated samples at those positions. */
    static StereoSample readPairAt (const DelayLine& left, const DelayLine& right, const StereoIndex& position) noexcept
    {
        const auto newer = StereoSample::of (left.sampleBack (position.left), right.sampleBack (position.right));
        const auto older = StereoSample::of (left.sampleBack (position.left + 1), right.sampleBack (position.right + 1));
        return newer + (older - newer) * position.fraction;
    }

    double getMaxDelayMs() const noexcept { return maxDelayMs; }
    double getSampleRate() const noexcept { return sampleRate; }
    std::int32_t getLength() const noexcept { return length; }
    std::int32_t getWriteIndex() const noexcept { return writeIndex; }
    bool isPrepared() const noexcept { return buffer != nullptr; }

private:
    /** The delay a read actually uses: never beyond the maximum. The engine never asks
        for less than a sample; a negative or NaN delay is held at zero so the read
        stays inside the buffer. */
    double limitDelay (double delayMs) const noexcept
    {
        const auto d = maxDelayMs < delayMs ? maxDelayMs : delayMs;
        return d >= 0.0 ? d : 0.0;
    }

    /** The interpolated sample s samples back, for 0 <= s <= length - 1: the second
        half of read(), with the same slots readPair() uses. */
    double readSamplesBack (double s) const noexcept
    {
        const auto i = static_cast<std::int32_t> (s);
        const auto f = s - i;
        const auto newer = sampleBack (i);
        const auto older = sampleBack (i + 1);
        return newer + (older - newer) * f;
    }

    double sampleBack (std::int32_t back) const noexcept { return buffer[slotBack (back)]; }

    /** The slot holding the sample `back` samples before the one about to be written,
        for 0 <= back <= length. */
    std::size_t slotBack (std::int32_t back) const noexcept
    {
        auto k = writeIndex - back;

        if (k < 0)
            k += length;

        return static_cast<std::size_t> (k);
    }

    double sampleRate = 0.0;
    std::unique_ptr<double[]> buffer;
    std::int32_t length = 0;
    std::int32_t writeIndex = 0;
    double maxDelayMs;
};

} // namespace vesmire

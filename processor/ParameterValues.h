#pragma once

#include "AudioEntry.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vesmire
{

/** The values the audio path plays with, one per parameter in the parameter's own unit
    (a switch as 0 or 1), and the bypass. Each is one 32-bit value that two sides write:

    - the message side, whenever something other than the processing thread sets a
      parameter (the window, a restored state, a host's controller), through the
      parameter itself;
    - a host adapter, at a host's automation point: on the processing thread inside a
      block, or in a block the audio path refused or one without audio, on any thread.

    Each side counts its writes, so the audio thread sees with one load that something was
    written outside the block it runs, and the framework's side learns which values the
    host moved. No lock, no allocation. */
class ParameterValues
{
public:
    static constexpr int count = EntryParameters::count;

    std::atomic<float>& operator[] (int index) noexcept { return values[(std::size_t) index]; }
    float get (int index) const noexcept { return values[(std::size_t) index].load (std::memory_order_relaxed); }

    /** Message side. The value is stored before the count moves, so a reader that sees the
        new count sees the new value too. */
    void setFromMessageSide (int index, float plain) noexcept
    {
        values[(std::size_t) index].store (plain, std::memory_order_relaxed);
        ownValues[(std::size_t) index].store (plain, std::memory_order_relaxed);
        ownChanges[(std::size_t) index].fetch_add (1, std::memory_order_release);
        outsideWrites.fetch_add (1, std::memory_order_release);
    }

    /** How many values were written other than by the block in progress: a change of it
        means the settings must be read again. */
    std::uint32_t outsideWriteCount() const noexcept { return outsideWrites.load (std::memory_order_acquire); }

    std::uint32_t ownChangeCount (int index) const noexcept { return ownChanges[(std::size_t) index].load (std::memory_order_acquire); }
    float ownValue (int index) const noexcept { return ownValues[(std::size_t) index].load (std::memory_order_relaxed); }

    /** A host's value at an automation point: inside the block in progress, which then
        reads its settings again itself, or outside any. */
    void setFromHost (int index, float plain, bool insideBlock) noexcept
    {
        values[(std::size_t) index].store (plain, std::memory_order_relaxed);
        hostWrites[(std::size_t) index].fetch_add (1, std::memory_order_release);

        if (! insideBlock)
            outsideWrites.fetch_add (1, std::memory_order_release);
    }

    /** The host sent a value that is no number; the parameter keeps its own. */
    void refuseFromHost (int index) noexcept { refusals[(std::size_t) index].store (true, std::memory_order_relaxed); }

    std::uint32_t hostWriteCount (int index) const noexcept { return hostWrites[(std::size_t) index].load (std::memory_order_acquire); }

    /** True once after each refusal. */
    bool takeRefusal (int index) noexcept { return refusals[(std::size_t) index].exchange (false, std::memory_order_relaxed); }

    /** While one lives on a thread, values set there through the parameters it names (a bit
        per index) are the host's own values on their way to the framework's side, which the
        audio path has already. What else is set meanwhile, as the window answering one of
        them, is the plug-in's own. */
    class ScopedEcho
    {
    public:
        explicit ScopedEcho (std::uint32_t parameters) noexcept : previous (echoing) { echoing = parameters; }
        ~ScopedEcho() noexcept { echoing = previous; }
        ScopedEcho (const ScopedEcho&) = delete;
        ScopedEcho& operator= (const ScopedEcho&) = delete;

    private:
        std::uint32_t previous;
    };

    static bool isEchoing (int index) noexcept { return (echoing >> index & 1u) != 0; }

    /** The host's transport as the processing thread last heard of it. */
    void setPlaying (bool isPlaying) noexcept { playing.store (isPlaying, std::memory_order_relaxed); }
    bool isPlaying() const noexcept { return playing.load (std::memory_order_relaxed); }

private:
    std::array<std::atomic<float>, count> values {};
    std::array<std::atomic<float>, count> ownValues {};
    std::array<std::atomic<std::uint32_t>, count> ownChanges {};
    std::array<std::atomic<std::uint32_t>, count> hostWrites {};
    std::array<std::atomic<bool>, count> refusals {};
    std::atomic<std::uint32_t> outsideWrites { 0 };
    std::atomic<bool> playing { false };

    static inline thread_local std::uint32_t echoing = 0;
};

} // namespace vesmire

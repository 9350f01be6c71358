#pragma once

#if defined(__SSE2__) || defined(_M_X64)
    #include <xmmintrin.h>
    #define VESMIRE_HAS_MXCSR 1
#else
    #define VESMIRE_HAS_MXCSR 0
#endif

namespace vesmire
{

/** Flushes denormal results and inputs to zero while in scope, then restores the
    caller's mode. The engine's sound is defined with denormals flushed: without it a
    decaying tail would both cost a slow path and round differently. */
class ScopedFlushToZero
{
public:
    // Writing the mode is slow, reading it is not: a caller that already flushes (the
    // plug-in's processBlock does) pays almost nothing here.
    ScopedFlushToZero() noexcept
    {
#if VESMIRE_HAS_MXCSR
        saved = _mm_getcsr();

        if ((saved & flushBoth) != flushBoth)
            _mm_setcsr (saved | flushBoth);
#endif
    }

    ~ScopedFlushToZero()
    {
#if VESMIRE_HAS_MXCSR
        if ((saved & flushBoth) != flushBoth)
            _mm_setcsr (saved);
#endif
    }

    ScopedFlushToZero (const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;

private:
#if VESMIRE_HAS_MXCSR
    static constexpr unsigned int flushToZero = 0x8000;
    static constexpr unsigned int denormalsAreZero = 0x0040;
    static constexpr unsigned int flushBoth = flushToZero | denormalsAreZero;
    unsigned int saved = 0;
#endif
};

} // namespace vesmire

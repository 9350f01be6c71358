#pragma once

#include <cstddef>

namespace vesmire::test
{

/** Counts heap allocations made by the calling thread while a scope is alive.
    Works by replacing malloc and friends in the program that links
    AllocationCounter.cpp, so it sees new, std containers and the framework's
    own heap blocks alike. */
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    long count() const;

private:
    long start;
    bool wasCounting;
};

/** While one lives, the calling thread's next allocation of exactly `bytes` fails, as where
    the memory for it cannot be had (operator new then throws std::bad_alloc). */
class ScopedAllocationFailure
{
public:
    explicit ScopedAllocationFailure (std::size_t bytes);
    ~ScopedAllocationFailure();

    /** Whether an allocation failed so. */
    bool failed() const;

    ScopedAllocationFailure (const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator= (const ScopedAllocationFailure&) = delete;
};

/** Bytes currently allocated by the whole program, as the allocator sizes them. */
long long liveHeapBytes();

} // namespace vesmire::test

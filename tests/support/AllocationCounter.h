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

/** Bytes currently allocated by the whole program, as the allocator sizes them. */
long long liveHeapBytes();

} // namespace vesmire::test

/*
 * Replaces the C allocation functions so that tests can count one thread's allocations, make a
 * chosen one fail and read the program's live heap size. Each replacement forwards to glibc and
 * passes the block through noted or forget, which keep the process-wide byte total. The scope
 * classes only switch thread-local state that these hooks read, so one thread's scopes don't
 * affect another's count.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <malloc.h>

// glibc's own entry points, which the replacements below forward to.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;
thread_local size_t failingSize = 0;
thread_local bool failedOnce = false;

/** Whether this allocation is the one to fail. */
bool failsNow (size_t size)
{
    // Zero means disarmed, so a zero-byte request never counts as a match.
    if (failingSize == 0 || size != failingSize)
        return false;

    // Disarming before returning makes the failure happen once; a repeated request of the same
    // size then goes through.
    failingSize = 0;
    failedOnce = true;
    errno = ENOMEM;
    return true;
}
std::atomic<long long> live { 0 };

void* noted (void* p)
{
    if (p != nullptr)
    {
        // The usable size is added, not the requested one, because free receives only a pointer
        // and must subtract the same figure.
        live += (long long) malloc_usable_size (p);

        if (counting)
            ++allocations;
    }

    return p;
}

void forget (void* p)
{
    if (p != nullptr)
        live -= (long long) malloc_usable_size (p);
}
} // namespace

extern "C"
{
    void* malloc (size_t size) { return failsNow (size) ? nullptr : noted (__libc_malloc (size)); }
    void* calloc (size_t count, size_t size) { return failsNow (count * size) ? nullptr : noted (__libc_calloc (count, size)); }

    void* realloc (void* p, size_t size)
    {
        forget (p);
        return noted (__libc_realloc (p, size));
    }

    void free (void* p)
    {
        // The size has to be read while the block is still allocated, so this comes before the
        // release.
        forget (p);
        __libc_free (p);
    }

    void* memalign (size_t alignment, size_t size) { return noted (__libc_memalign (alignment, size)); }
    void* aligned_alloc (size_t alignment, size_t size) { return noted (__libc_memalign (alignment, size)); }

    int posix_memalign (void** out, size_t alignment, size_t size)
    {
        *out = noted (__libc_memalign (alignment, size));
        return *out != nullptr ? 0 : ENOMEM;
    }
}

namespace vesmire::test
{

// Saving the previous flag lets scopes nest: when an inner one ends, the outer one goes on
// counting.
ScopedAllocationCount::ScopedAllocationCount() : start (allocations), wasCounting (counting) { counting = true; }

ScopedAllocationCount::~ScopedAllocationCount() { counting = wasCounting; }

long ScopedAllocationCount::count() const { return allocations - start; }

long long liveHeapBytes() { return live.load(); }

ScopedAllocationFailure::ScopedAllocationFailure (std::size_t bytes)
{
    failingSize = bytes;
    failedOnce = false;
}

ScopedAllocationFailure::~ScopedAllocationFailure() { failingSize = 0; }

bool ScopedAllocationFailure::failed() const { return failedOnce; }

} // namespace vesmire::test

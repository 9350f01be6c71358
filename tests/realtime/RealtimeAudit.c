/*
 * Wraps C library functions so that calls made by a marked thread can be counted and read back.
 * One macro list generates the enum, the names and the kinds, so a single index fits those tables
 * and the counters. A wrapper first passes its index to note(), which looks at the thread's own
 * depth, then forwards through a pointer that dlsym finds on first use. The counters are shared by
 * the threads of the program, while the marking belongs to one thread. The define has to precede
 * the first include, because the headers declare RTLD_NEXT and several wrapped functions only with
 * it.
 */
#define _GNU_SOURCE
// Loaded first into a test program (LD_PRELOAD), this library stands in front of the C
// library's heap, lock, wait and I/O functions. Each passes the call on; while the calling
// thread is marked as inside processing, it also counts it. The test then knows every such
// call the plug-in made on its processing thread, in our code and in all it calls.

#include "AuditCounts.h"

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/epoll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <stdarg.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

// A name added here also needs a wrapper below that notes it, or its counter stays at zero. The
// reverse holds too: a wrapper's call_ constant comes from this list. futex has no wrapper of its
// own name; syscall() counts it.
#define VESMIRE_AUDITED_CALLS(X)                                                                                      \
    X (malloc, heap) X (calloc, heap) X (realloc, heap) X (reallocarray, heap) X (free, heap) X (aligned_alloc, heap) \
    X (posix_memalign, heap) X (memalign, heap) X (valloc, heap) X (pvalloc, heap)                                    \
    X (pthread_mutex_lock, lock) X (pthread_mutex_trylock, lock) X (pthread_mutex_timedlock, lock)                    \
    X (pthread_mutex_clocklock, lock) X (pthread_rwlock_rdlock, lock) X (pthread_rwlock_wrlock, lock)                 \
    X (pthread_rwlock_tryrdlock, lock) X (pthread_rwlock_trywrlock, lock) X (pthread_rwlock_timedrdlock, lock)        \
    X (pthread_rwlock_timedwrlock, lock) X (pthread_spin_lock, lock) X (pthread_spin_trylock, lock)                   \
    X (sem_wait, lock) X (sem_trywait, lock) X (sem_timedwait, lock) X (futex, lock)                                  \
    X (pthread_cond_wait, wait) X (pthread_cond_timedwait, wait) X (pthread_cond_clockwait, wait)                     \
    X (pthread_join, wait) X (nanosleep, wait) X (clock_nanosleep, wait) X (usleep, wait) X (sleep, wait)             \
    X (sched_yield, wait) X (poll, wait) X (ppoll, wait) X (select, wait) X (pselect, wait) X (epoll_wait, wait)     \
    X (epoll_pwait, wait)                                                                                             \
    X (write, io) X (writev, io) X (pwrite, io) X (pwrite64, io) X (read, io) X (readv, io) X (pread, io)             \
    X (pread64, io) X (send, io) X (sendto, io) X (sendmsg, io) X (recv, io) X (recvfrom, io) X (recvmsg, io)         \
    X (open, io) X (open64, io) X (openat, io) X (close, io) X (fopen, io) X (fwrite, io) X (fread, io)               \
    X (fflush, io) X (fsync, io)

// callCount comes last and so equals the number of entries, which sizes the counters and bounds
// the loops.
enum Call
{
#define VESMIRE_ENUM(name, kind) call_##name,
    VESMIRE_AUDITED_CALLS (VESMIRE_ENUM)
#undef VESMIRE_ENUM
        callCount
};

// Expanded from the same list as the enum, so callNames[call_free] is "free" without any order
// kept by hand.
static const char* const callNames[] = {
#define VESMIRE_NAME(name, kind) #name,
    VESMIRE_AUDITED_CALLS (VESMIRE_NAME)
#undef VESMIRE_NAME
};

// These strings reach the caller of the report, and the test sorts its totals by comparing them
// with "heap", "lock", "wait" and "io". A new kind has to be added there as well.
static const char* const callKinds[] = {
#define VESMIRE_KIND(name, kind) #kind,
    VESMIRE_AUDITED_CALLS (VESMIRE_KIND)
#undef VESMIRE_KIND
};

// Atomic because several marked threads may count at once. The totals do not tell which thread
// made a call.
static atomic_ulong counts[callCount];

// Read inside malloc itself, so they must need no allocation of their own.
static __thread int insideProcessing __attribute__ ((tls_model ("initial-exec")));
// True while this thread looks up the real calloc. Being per thread, it sends just the nested
// calls of that lookup to the bootstrap memory; another thread arriving meanwhile does its own
// lookup.
static __thread bool resolvingCalloc __attribute__ ((tls_model ("initial-exec")));

// Runs before the call is forwarded, so a call that fails or blocks for long is counted too.
// Relaxed order is enough for a sum: the test reads it after joining its processing threads.
static inline void note (enum Call call)
{
    if (insideProcessing > 0)
        atomic_fetch_add_explicit (&counts[call], 1, memory_order_relaxed);
}

// The next definition of the function in the search order: the C library's.
#define real(slot, name) (slot != NULL ? slot : (*(void**) &slot = dlsym (RTLD_NEXT, name), slot))

// dlsym may ask for memory before the real calloc is known: it gets it from here.
static _Alignas (max_align_t) char bootstrap[65536];
// Only grows. Pieces of the bootstrap memory are not handed out twice, which keeps them zeroed as
// calloc promises.
static atomic_size_t bootstrapUsed;

// NULL lies outside the range, so free (NULL) takes the normal path.
static bool fromBootstrap (const void* p) { return (const char*) p >= bootstrap && (const char*) p < bootstrap + sizeof (bootstrap); }

// A depth and not a flag: after two enters, one leave still keeps the thread marked.
void vesmire_audit_enter (void) { ++insideProcessing; }
void vesmire_audit_leave (void) { --insideProcessing; }

// Clears the counters one after the other and leaves the marking alone. A thread that is
// processing meanwhile can count between two stores, so call it while none is.
void vesmire_audit_reset (void)
{
    for (int c = 0; c < callCount; ++c)
        atomic_store (&counts[c], 0);
}

// Entries come in the order of the list, with functions at zero left out. When capacity is reached
// the remaining ones are dropped without notice, so pass at least callCount slots for a full
// report. The list has 64 entries.
int vesmire_audit_report (struct VesmireAuditCall* calls, int capacity)
{
    int written = 0;

    for (int c = 0; c < callCount && written < capacity; ++c)
    {
        const unsigned long n = atomic_load (&counts[c]);

        if (n > 0)
        {
            // Points into the static tables, so the caller has nothing to free and the strings
            // outlast the report.
            calls[written].name = callNames[c];
            calls[written].kind = callKinds[c];
            calls[written].count = n;
            ++written;
        }
    }

    return written;
}

// The heap.

void* malloc (size_t size)
{
    static void* (*forward) (size_t) = NULL;
    // Counts the request and not its size or outcome.
    note (call_malloc);
    // The first call does the lookup and stores the pointer; later calls find it set and go
    // straight on.
    return real (forward, "malloc") (size);
}

void* calloc (size_t count, size_t size)
{
    static void* (*forward) (size_t, size_t) = NULL;

    // Unlike the other wrappers, this one cannot simply look up and forward: if dlsym itself calls
    // calloc, that call lands here again with forward still NULL and would start another lookup
    // without end.
    if (forward == NULL)
    {
        if (resolvingCalloc)
        {
            // Rounds up to a multiple of 16 so that the next piece stays aligned: 20 bytes become
            // (20 + 15) & ~15 = 32.
            const size_t bytes = (count * size + 15) & ~(size_t) 15;
            // The fetch-and-add returns the old offset, so two threads asking at once get separate
            // pieces.
            const size_t at = atomic_fetch_add (&bootstrapUsed, bytes);
            // A request that would run past the end gets NULL, like a calloc that failed.
            return at + bytes <= sizeof (bootstrap) ? bootstrap + at : NULL;
        }

        resolvingCalloc = true;
        // Used for its side effect: the macro stores the found address in forward.
        real (forward, "calloc");
        resolvingCalloc = false;
    }

    // Placed after the lookup, so pieces given from the bootstrap memory are not counted.
    note (call_calloc);
    return forward (count, size);
}

void* realloc (void* p, size_t size)
{
    static void* (*forward) (void*, size_t) = NULL;
    // Counts as one realloc, whether the block grows in place or moves.
    note (call_realloc);
    return real (forward, "realloc") (p, size);
}

void* reallocarray (void* p, size_t count, size_t size)
{
    static void* (*forward) (void*, size_t, size_t) = NULL;
    note (call_reallocarray);
    return real (forward, "reallocarray") (p, count, size);
}

void free (void* p)
{
    static void (*forward) (void*) = NULL;

    // The C library's heap does not know these pieces and must not be handed them. They are
    // neither released nor counted.
    if (fromBootstrap (p))
        return;

    note (call_free);
    real (forward, "free") (p);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    static void* (*forward) (size_t, size_t) = NULL;
    note (call_aligned_alloc);
    return real (forward, "aligned_alloc") (alignment, size);
}

int posix_memalign (void** p, size_t alignment, size_t size)
{
    static int (*forward) (void**, size_t, size_t) = NULL;
    note (call_posix_memalign);
    // The block comes back through p and the return value is an error code; both pass through
    // unchanged.
    return real (forward, "posix_memalign") (p, alignment, size);
}

void* memalign (size_t alignment, size_t size)
{
    static void* (*forward) (size_t, size_t) = NULL;
    note (call_memalign);
    return real (forward, "memalign") (alignment, size);
}

void* valloc (size_t size)
{
    static void* (*forward) (size_t) = NULL;
    note (call_valloc);
    return real (forward, "valloc") (size);
}

void* pvalloc (size_t size)
{
    static void* (*forward) (size_t) = NULL;
    note (call_pvalloc);
    return real (forward, "pvalloc") (size);
}

// Locks, waits and I/O: each the same pass-through.

#define VESMIRE_PASS(ret, name, params, args)                  \
    ret name params                                            \
    {                                                          \
        static ret (*forward) params = NULL;                \
        note (call_##name);                                    \
        return real (forward, #name) args;                     \
    }

// The third argument serves both as the wrapper's parameter list and as the type of its forward
// pointer, and the fourth repeats the names for the call. Both keep their own parentheses, so a
// function without arguments passes (void) and (). A signature has to match the C library's
// declaration, or the definition conflicts with the header.
VESMIRE_PASS (int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
VESMIRE_PASS (int, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
VESMIRE_PASS (int, pthread_mutex_timedlock, (pthread_mutex_t * m, const struct timespec* t), (m, t))
VESMIRE_PASS (int, pthread_mutex_clocklock, (pthread_mutex_t * m, clockid_t c, const struct timespec* t), (m, c, t))
VESMIRE_PASS (int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
VESMIRE_PASS (int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
VESMIRE_PASS (int, pthread_rwlock_tryrdlock, (pthread_rwlock_t * l), (l))
VESMIRE_PASS (int, pthread_rwlock_trywrlock, (pthread_rwlock_t * l), (l))
VESMIRE_PASS (int, pthread_rwlock_timedrdlock, (pthread_rwlock_t * l, const struct timespec* t), (l, t))
VESMIRE_PASS (int, pthread_rwlock_timedwrlock, (pthread_rwlock_t * l, const struct timespec* t), (l, t))
VESMIRE_PASS (int, pthread_spin_lock, (pthread_spinlock_t * l), (l))
VESMIRE_PASS (int, pthread_spin_trylock, (pthread_spinlock_t * l), (l))
VESMIRE_PASS (int, sem_wait, (sem_t * s), (s))
VESMIRE_PASS (int, sem_trywait, (sem_t * s), (s))
VESMIRE_PASS (int, sem_timedwait, (sem_t * s, const struct timespec* t), (s, t))
VESMIRE_PASS (int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
VESMIRE_PASS (int, pthread_cond_timedwait, (pthread_cond_t * c, pthread_mutex_t* m, const struct timespec* t), (c, m, t))
VESMIRE_PASS (int, pthread_cond_clockwait, (pthread_cond_t * c, pthread_mutex_t* m, clockid_t k, const struct timespec* t), (c, m, k, t))
VESMIRE_PASS (int, pthread_join, (pthread_t t, void** r), (t, r))
VESMIRE_PASS (int, nanosleep, (const struct timespec* t, struct timespec* r), (t, r))
VESMIRE_PASS (int, clock_nanosleep, (clockid_t c, int f, const struct timespec* t, struct timespec* r), (c, f, t, r))
VESMIRE_PASS (int, usleep, (useconds_t u), (u))
VESMIRE_PASS (unsigned, sleep, (unsigned s), (s))
VESMIRE_PASS (int, sched_yield, (void), ())
VESMIRE_PASS (int, poll, (struct pollfd * f, nfds_t n, int t), (f, n, t))
VESMIRE_PASS (int, ppoll, (struct pollfd * f, nfds_t n, const struct timespec* t, const sigset_t* s), (f, n, t, s))
VESMIRE_PASS (int, select, (int n, fd_set* r, fd_set* w, fd_set* e, struct timeval* t), (n, r, w, e, t))
VESMIRE_PASS (int, pselect, (int n, fd_set* r, fd_set* w, fd_set* e, const struct timespec* t, const sigset_t* s), (n, r, w, e, t, s))
VESMIRE_PASS (int, epoll_wait, (int f, struct epoll_event* e, int m, int t), (f, e, m, t))
VESMIRE_PASS (int, epoll_pwait, (int f, struct epoll_event* e, int m, int t, const sigset_t* s), (f, e, m, t, s))
VESMIRE_PASS (ssize_t, write, (int f, const void* b, size_t n), (f, b, n))
VESMIRE_PASS (ssize_t, writev, (int f, const struct iovec* v, int n), (f, v, n))
VESMIRE_PASS (ssize_t, pwrite, (int f, const void* b, size_t n, off_t o), (f, b, n, o))
VESMIRE_PASS (ssize_t, pwrite64, (int f, const void* b, size_t n, off64_t o), (f, b, n, o))
VESMIRE_PASS (ssize_t, read, (int f, void* b, size_t n), (f, b, n))
VESMIRE_PASS (ssize_t, readv, (int f, const struct iovec* v, int n), (f, v, n))
VESMIRE_PASS (ssize_t, pread, (int f, void* b, size_t n, off_t o), (f, b, n, o))
VESMIRE_PASS (ssize_t, pread64, (int f, void* b, size_t n, off64_t o), (f, b, n, o))
VESMIRE_PASS (ssize_t, send, (int f, const void* b, size_t n, int g), (f, b, n, g))
VESMIRE_PASS (ssize_t, sendto, (int f, const void* b, size_t n, int g, const struct sockaddr* a, socklen_t l), (f, b, n, g, a, l))
VESMIRE_PASS (ssize_t, sendmsg, (int f, const struct msghdr* m, int g), (f, m, g))
VESMIRE_PASS (ssize_t, recv, (int f, void* b, size_t n, int g), (f, b, n, g))
VESMIRE_PASS (ssize_t, recvfrom, (int f, void* b, size_t n, int g, struct sockaddr* a, socklen_t* l), (f, b, n, g, a, l))
VESMIRE_PASS (ssize_t, recvmsg, (int f, struct msghdr* m, int g), (f, m, g))
VESMIRE_PASS (int, close, (int f), (f))
VESMIRE_PASS (FILE*, fopen, (const char* p, const char* m), (p, m))
VESMIRE_PASS (size_t, fwrite, (const void* b, size_t s, size_t n, FILE* f), (b, s, n, f))
VESMIRE_PASS (size_t, fread, (void* b, size_t s, size_t n, FILE* f), (b, s, n, f))
VESMIRE_PASS (int, fflush, (FILE * f), (f))
VESMIRE_PASS (int, fsync, (int f), (f))

#undef VESMIRE_PASS

// Those that take a variable argument list pass on the one argument they may carry.

int open (const char* path, int flags, ...)
{
    // Declared with the ellipsis too, so the forwarded call follows the calling convention for
    // variable arguments.
    static int (*forward) (const char*, int, ...) = NULL;
    va_list args;
    va_start (args, flags);
    const int mode = va_arg (args, int);
    va_end (args);
    note (call_open);
    // The mode matters to the C library just when the flags can create a file; with other flags it
    // is ignored.
    return real (forward, "open") (path, flags, mode);
}

int open64 (const char* path, int flags, ...)
{
    static int (*forward) (const char*, int, ...) = NULL;
    va_list args;
    va_start (args, flags);
    const int mode = va_arg (args, int);
    va_end (args);
    note (call_open64);
    return real (forward, "open64") (path, flags, mode);
}

int openat (int folder, const char* path, int flags, ...)
{
    // The folder's descriptor goes through untouched, so relative paths resolve as they would
    // without the wrapper.
    static int (*forward) (int, const char*, int, ...) = NULL;
    va_list args;
    va_start (args, flags);
    const int mode = va_arg (args, int);
    va_end (args);
    note (call_openat);
    return real (forward, "openat") (folder, path, flags, mode);
}

// The futex behind std::atomic's waits and many a lock of the C++ library.
long syscall (long number, ...)
{
    static long (*forward) (long, ...) = NULL;
    va_list args;
    va_start (args, number);
    long a[6];

    // Six is the most a Linux system call takes. They are forwarded whatever the number, as the
    // wrapper does not know how many this call uses.
    for (int i = 0; i < 6; ++i)
        a[i] = va_arg (args, long);

    va_end (args);

    // The operation is not looked at, so a wake counts like a wait, under the kind "lock". Other
    // system calls made this way pass uncounted.
    if (number == SYS_futex)
        note (call_futex);

    return real (forward, "syscall") (number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

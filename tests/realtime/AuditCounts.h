#pragma once

// What the real-time audit library (RealtimeAudit.cpp), loaded before everything else in a
// test program, offers the program: it counts the calls a processing thread must never make
// (heap, locks, waits, I/O) on any thread while that thread is marked as inside processing.

#ifdef __cplusplus
extern "C"
{
#endif

struct VesmireAuditCall
{
    const char* name;
    const char* kind; // "heap", "lock", "wait" or "io"
    unsigned long count;
};

/** Marks the calling thread as inside processing, until vesmire_audit_leave(). */
void vesmire_audit_enter (void);
void vesmire_audit_leave (void);

/** Forgets the counts so far. */
void vesmire_audit_reset (void);

/** Writes the calls counted since the last reset, each function once with its count, and
    gives how many it wrote. */
int vesmire_audit_report (struct VesmireAuditCall* calls, int capacity);

#ifdef __cplusplus
}
#endif

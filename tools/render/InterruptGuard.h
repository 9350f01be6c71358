#pragma once

#include <stdexcept>

namespace vesmire::render
{

/** While it lives, Ctrl+C (SIGINT), SIGTERM and a closed terminal (SIGHUP) no longer end the
    program at once but are noted, so the render can stop where it stands, remove its
    unfinished file and then end as the signal asked. */
class InterruptGuard
{
public:
    InterruptGuard();
    ~InterruptGuard();

    InterruptGuard (const InterruptGuard&) = delete;
    InterruptGuard& operator= (const InterruptGuard&) = delete;

    /** Throws Interrupted when a signal has come. */
    void check() const;

    /** The signal that has come, or 0. */
    int pendingSignal() const;

    /** Ends the program as the signal would have, with the default action restored. */
    [[noreturn]] static void endBy (int signal);
};

/** A render stopped by a signal: what it wrote so far is gone. */
struct Interrupted : std::runtime_error
{
    explicit Interrupted (int s) : std::runtime_error ("interrupted"), signal (s) {}
    int signal;
};

} // namespace vesmire::render

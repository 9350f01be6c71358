/*
 * Turns termination signals into a number that the render polls between blocks. The constructor
 * installs the handlers, check() throws once a signal is noted, and the destructor puts the old
 * handlers back. The state is global, so one guard may live at a time.
 */
#include "InterruptGuard.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iterator>

namespace vesmire::render
{

namespace
{
std::atomic<int> caughtSignal { 0 };

extern "C" void noteSignal (int signal)
{
    caughtSignal.store (signal);
}

#if defined(_WIN32)
constexpr int guardedSignals[] = { SIGINT, SIGTERM };
#else
constexpr int guardedSignals[] = { SIGINT, SIGTERM, SIGHUP };
#endif

using Handler = void (*) (int);
Handler previousHandlers[std::size (guardedSignals)] {};
} // namespace

InterruptGuard::InterruptGuard()
{
    // Cleared before the handlers go in; afterwards, a signal just caught could be wiped.
    caughtSignal.store (0);

    for (size_t i = 0; i < std::size (guardedSignals); ++i)
        previousHandlers[i] = std::signal (guardedSignals[i], noteSignal);
}

InterruptGuard::~InterruptGuard()
{
    for (size_t i = 0; i < std::size (guardedSignals); ++i)
        std::signal (guardedSignals[i], previousHandlers[i] == SIG_ERR ? SIG_DFL : previousHandlers[i]);
}

void InterruptGuard::check() const
{
    if (const auto signal = pendingSignal(); signal != 0)
        throw Interrupted (signal);
}

int InterruptGuard::pendingSignal() const
{
    return caughtSignal.load();
}

void InterruptGuard::endBy (int signal)
{
    std::signal (signal, SIG_DFL);
    std::raise (signal);
    // Reached only if raise returns; SIGINT, number 2, then exits with 130.
    std::_Exit (128 + signal);
}

} // namespace vesmire::render

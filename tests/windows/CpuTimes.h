#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <windows.h>

namespace vesmire::test
{

/** The CPU time this process's threads and, under Wine, the Wine server serving it have used
    so far: what an idle plug-in window costs, measured between two of these. */
struct CpuTimes
{
    struct Thread
    {
        DWORD id;
        int priority;
        double seconds;
    };

    std::chrono::steady_clock::time_point at;
    std::vector<Thread> threads;
    double processSeconds = 0.0;
    /** Negative where no Wine server was found (on Windows, or its /proc entry unreadable). */
    double serverSeconds = -1.0;

    static CpuTimes now();
};

/** Lines for the test's output: each thread's share of a core between two measurements, the
    process's and the Wine server's, and both together. hostThread is the host's message
    thread, which the plug-in's window shares. */
std::vector<std::string> describeCpuUse (const CpuTimes& before, const CpuTimes& after, DWORD hostThread);

/** The share of a core the process and the Wine server used together between two measurements. */
double combinedShare (const CpuTimes& before, const CpuTimes& after);

} // namespace vesmire::test

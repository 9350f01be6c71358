#include "CpuTimes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <tlhelp32.h>

namespace vesmire::test
{

namespace
{
double secondsOf (const FILETIME& time)
{
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return static_cast<double> (value.QuadPart) / 1e7;
}

/** A file of the Unix side, read through Wine's drive Z:, which is the Unix root; empty if it
    cannot be read (as on Windows). */
std::string readUnixFile (std::string path)
{
    std::replace (path.begin(), path.end(), '/', '\\');
    const auto file = CreateFileA (("Z:" + path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);

    if (file == INVALID_HANDLE_VALUE)
        return {};

    std::string text;
    char buffer[4096];
    DWORD got = 0;

    while (ReadFile (file, buffer, sizeof (buffer), &got, nullptr) != FALSE && got > 0)
        text.append (buffer, got);

    CloseHandle (file);
    return text;
}

/** The Unix process ID of the Wine server of this program's prefix: the wineserver process
    whose environment names the same WINEPREFIX; empty if there is none to be found. */
std::string findWineServer()
{
    const auto* prefix = std::getenv ("WINEPREFIX");

    if (prefix == nullptr || *prefix == 0)
        return {};

    const auto wanted = std::string ("WINEPREFIX=") + prefix;
    WIN32_FIND_DATAA entry;
    const auto search = FindFirstFileA ("Z:\\proc\\*", &entry);

    if (search == INVALID_HANDLE_VALUE)
        return {};

    std::string found;

    do
    {
        const std::string pid = entry.cFileName;

        if (pid.empty() || ! std::all_of (pid.begin(), pid.end(), [] (char c) { return c >= '0' && c <= '9'; }))
            continue;

        if (readUnixFile ("/proc/" + pid + "/comm").rfind ("wineserver", 0) != 0)
            continue;

        std::istringstream environment (readUnixFile ("/proc/" + pid + "/environ"));

        for (std::string variable; std::getline (environment, variable, '\0');)
            if (variable == wanted)
                found = pid;
    } while (found.empty() && FindNextFileA (search, &entry) != FALSE);

    FindClose (search);
    return found;
}

/** A Unix process's CPU time (user and system) from /proc, in seconds; negative if unreadable. */
double unixProcessSeconds (const std::string& pid)
{
    const auto stat = readUnixFile ("/proc/" + pid + "/stat");
    const auto afterName = stat.rfind (')');

    if (afterName == std::string::npos)
        return -1.0;

    // From the state on: utime and stime are the 12th and 13th fields there, in clock ticks,
    // which Linux counts 100 a second.
    std::istringstream fields (stat.substr (afterName + 1));
    std::string field;
    double ticks = 0.0;

    for (int i = 1; i <= 13 && fields >> field; ++i)
        if (i >= 12)
            ticks += std::atof (field.c_str());

    return ticks / 100.0;
}

/** A thread's priority, and which of the framework's threads runs at it: the framework starts
    its vertical-blank thread at the highest priority it has and its timer thread one below,
    which Windows knows as time-critical and highest. */
std::string priorityName (int priority)
{
    switch (priority)
    {
        case THREAD_PRIORITY_TIME_CRITICAL: return "time-critical (the framework's vertical-blank thread)";
        case THREAD_PRIORITY_HIGHEST: return "highest (the framework's timer thread)";
        case THREAD_PRIORITY_ABOVE_NORMAL: return "above normal";
        case THREAD_PRIORITY_NORMAL: return "normal";
        case THREAD_PRIORITY_BELOW_NORMAL: return "below normal";
        case THREAD_PRIORITY_LOWEST: return "lowest";
        case THREAD_PRIORITY_IDLE: return "idle";
        default: return std::to_string (priority);
    }
}

std::string percentOf (double seconds, double span)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.2f%%", 100.0 * seconds / span);
    return text;
}
} // namespace

CpuTimes CpuTimes::now()
{
    CpuTimes times;
    times.at = std::chrono::steady_clock::now();

    FILETIME created, ended, kernel, user;

    if (GetProcessTimes (GetCurrentProcess(), &created, &ended, &kernel, &user) != FALSE)
        times.processSeconds = secondsOf (kernel) + secondsOf (user);

    const auto snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry;
    entry.dwSize = sizeof (entry);

    for (auto more = Thread32First (snapshot, &entry); more != FALSE; more = Thread32Next (snapshot, &entry))
    {
        if (entry.th32OwnerProcessID != GetCurrentProcessId())
            continue;

        if (const auto thread = OpenThread (THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID))
        {
            if (GetThreadTimes (thread, &created, &ended, &kernel, &user) != FALSE)
                times.threads.push_back ({ entry.th32ThreadID, GetThreadPriority (thread), secondsOf (kernel) + secondsOf (user) });

            CloseHandle (thread);
        }
    }

    CloseHandle (snapshot);

    static const auto server = findWineServer();

    if (! server.empty())
        times.serverSeconds = unixProcessSeconds (server);

    return times;
}

double combinedShare (const CpuTimes& before, const CpuTimes& after)
{
    const auto span = std::chrono::duration<double> (after.at - before.at).count();
    const auto server = after.serverSeconds >= 0.0 && before.serverSeconds >= 0.0 ? after.serverSeconds - before.serverSeconds : 0.0;
    return (after.processSeconds - before.processSeconds + server) / span;
}

std::vector<std::string> describeCpuUse (const CpuTimes& before, const CpuTimes& after, DWORD hostThread)
{
    const auto span = std::chrono::duration<double> (after.at - before.at).count();
    const auto process = after.processSeconds - before.processSeconds;
    const auto haveServer = after.serverSeconds >= 0.0 && before.serverSeconds >= 0.0;
    const auto server = haveServer ? after.serverSeconds - before.serverSeconds : 0.0;

    std::vector<std::string> lines;
    char heading[160];
    std::snprintf (heading, sizeof (heading), "%.1f s: the host process %s of a core, the Wine server %s, together %s", span,
                   percentOf (process, span).c_str(), haveServer ? percentOf (server, span).c_str() : "(not found)",
                   percentOf (process + server, span).c_str());
    lines.push_back (heading);

    for (const auto& thread : after.threads)
    {
        const auto earlier = std::find_if (before.threads.begin(), before.threads.end(), [&] (const auto& t) { return t.id == thread.id; });
        const auto used = thread.seconds - (earlier != before.threads.end() ? earlier->seconds : 0.0);
        char line[200];
        std::snprintf (line, sizeof (line), "  thread %04lx, %s: %s", static_cast<unsigned long> (thread.id),
                       thread.id == hostThread ? "the host's message thread (the plug-in window's too)"
                                               : ("priority " + priorityName (thread.priority)).c_str(),
                       percentOf (used, span).c_str());
        lines.push_back (line);
    }

    return lines;
}

} // namespace vesmire::test

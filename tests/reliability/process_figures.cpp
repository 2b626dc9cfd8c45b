#include "process_figures.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#else
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace reliability {

process_figures measure_process()
{
    process_figures f;
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory)) {
        f.resident_bytes = memory.WorkingSetSize;
        f.peak_resident_bytes = memory.PeakWorkingSetSize;
        f.private_bytes = memory.PrivateUsage;
    }
    DWORD handles = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &handles))
        f.handles = handles;
#else
    long pages_resident = 0, pages_total = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages_total, &pages_resident) != 2)
            pages_resident = 0;
        std::fclose(statm);
    }
    f.resident_bytes = static_cast<std::uint64_t>(pages_resident) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        f.peak_resident_bytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds) != nullptr)
            ++f.handles;
        closedir(fds);
        f.handles -= 3; // ".", ".." and the listing itself
    }
#endif
    return f;
}

} // namespace reliability

#include "process_figures.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdint>
#include <vector>
#else
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace reliability {

#ifdef _WIN32
namespace {

// Every busy block of every heap: a leak shows here to the byte, where the working set moves in
// pages.
void walk_heaps(process_figures& f)
{
    std::vector<HANDLE> heaps(64);
    DWORD n = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (n > heaps.size()) {
        heaps.resize(n);
        n = GetProcessHeaps(n, heaps.data());
    }
    heaps.resize(n < heaps.size() ? n : heaps.size());
    for (HANDLE heap : heaps) {
        if (!HeapLock(heap))
            continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
                f.heap_bytes += entry.cbData;
                ++f.heap_blocks;
            }
        HeapUnlock(heap);
    }
}

// This process's own handles. GetProcessHandleCount is the plain way, but Wine answers it with 0.
// The system-wide handle list is no way out: Wine 8's server walks every process's table to
// answer it and crashes on a process that is just starting, taking every Wine program of the
// prefix down with it. So the values are tried one by one: handles are multiples of 4 handed out
// lowest first, and a long run of values that are not handles means none lie beyond.
std::uint32_t count_handles()
{
    DWORD plain = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &plain) && plain > 0)
        return plain;
    constexpr std::uintptr_t step = 4;
    constexpr std::uintptr_t last_value = std::uintptr_t(1) << 24;
    constexpr unsigned long long enough_misses = 4096;
    std::uint32_t count = 0;
    unsigned long long misses = 0;
    for (std::uintptr_t value = step; value < last_value && misses < enough_misses; value += step) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++count;
            misses = 0;
        } else {
            ++misses;
        }
    }
    return count;
}

} // namespace
#endif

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
    walk_heaps(f);
    f.handles = count_handles();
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

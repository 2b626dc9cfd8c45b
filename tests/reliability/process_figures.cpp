#include "process_figures.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#include <winternl.h>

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

// The system's handle table, counted for this process. GetProcessHandleCount is the plain way,
// but Wine answers it with 0.
std::uint32_t count_handles()
{
    DWORD plain = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &plain) && plain > 0)
        return plain;
    using query_fn = LONG(WINAPI*)(int, void*, ULONG, ULONG*);
    auto query = reinterpret_cast<query_fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr)
        return 0;
    std::vector<unsigned char> buffer(1 << 16);
    for (int attempt = 0; attempt < 8; ++attempt) {
        ULONG needed = 0;
        LONG status = query(SystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == 0) {
            const auto* info = reinterpret_cast<const SYSTEM_HANDLE_INFORMATION*>(buffer.data());
            DWORD self = GetCurrentProcessId();
            std::uint32_t count = 0;
            for (ULONG i = 0; i < info->Count; ++i)
                if (info->Handle[i].OwnerPid == self)
                    ++count;
            return count;
        }
        if (status != static_cast<LONG>(0xC0000004)) // anything but "buffer too small"
            return 0;
        buffer.resize(needed > buffer.size() ? needed + 4096 : buffer.size() * 2);
    }
    return 0;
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

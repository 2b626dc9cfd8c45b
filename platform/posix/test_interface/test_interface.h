#pragma once
// The test interface of the virtual system, the posix stand-in for the system beneath the seam:
// what it offers the test host in place of a message loop and a wall clock (a virtual clock that
// only moves when told, firing due thread timers in time order), counts of the calls made through
// the seam, and the faults tests switch on. Nothing of the component includes it; the tests, the
// test host and the benchmarks do.
#include <cstddef>
#include <cstdint>

#define POSIX_SYSTEM_EXPORT __attribute__((visibility("default")))

extern "C" {

// Milliseconds since the stand-in was loaded, on the virtual clock.
POSIX_SYSTEM_EXPORT std::uint64_t posix_clock_now();
// Moves the clock on by `ms`, calling every timer as it falls due (a timer due several times is
// called several times). Returns the number of timer calls.
POSIX_SYSTEM_EXPORT std::uint32_t posix_clock_advance(std::uint64_t ms);
// Number of running timers.
POSIX_SYSTEM_EXPORT std::uint32_t posix_timer_count();
// References the component holds on its own image now, and how many it gave back from a thread
// of its own (after leaving the image) rather than at once, since load.
POSIX_SYSTEM_EXPORT std::int32_t posix_own_image_references();
POSIX_SYSTEM_EXPORT std::uint32_t posix_deferred_image_releases();
// Local time shown by the time/date texts = this base (seconds since the epoch, UTC taken as
// local) plus the virtual clock. 0 (the default) uses the real time at load.
POSIX_SYSTEM_EXPORT void posix_set_time_base(std::int64_t seconds_since_epoch);

// Opens, reads, writes and closes made through the seam since load.
POSIX_SYSTEM_EXPORT std::uint64_t posix_file_calls();
// The next `count` calls of replace_file are refused: as by a reader holding the file open
// (`held` not 0) or outright. 0 ends it.
POSIX_SYSTEM_EXPORT void posix_refuse_replaces(std::uint32_t count, int held);
// Calls of replace_file since load, refused ones included.
POSIX_SYSTEM_EXPORT std::uint64_t posix_replace_calls();
// The next `count` tries of the POSIX rename form are refused as by a file system that does not
// take the request (the rename is then made the other way); 0 ends it. And the tries since load.
POSIX_SYSTEM_EXPORT void posix_refuse_posix_renames(std::uint32_t count);
POSIX_SYSTEM_EXPORT std::uint64_t posix_posix_rename_calls();
// The next `count` calls of remove_file fail and leave the file, as when another program holds it
// without sharing its deletion. 0 ends it.
POSIX_SYSTEM_EXPORT void posix_refuse_removes(std::uint32_t count);

// From now on every reading of the monotonic clock comes at least `us` microseconds after the one
// before, as when a busy system keeps the caller from running between two readings (0 ends it).
POSIX_SYSTEM_EXPORT void posix_stall_monotonic_clock(std::uint64_t us);

// Requests made of the heap through the seam since load (allocations and resizes), and the bytes
// they asked for.
POSIX_SYSTEM_EXPORT std::uint64_t posix_heap_requests();
POSIX_SYSTEM_EXPORT std::uint64_t posix_heap_bytes();
// Faults on demand. From now on every heap request of at least `bytes` bytes fails (0: none do).
POSIX_SYSTEM_EXPORT void posix_fail_heap_from(std::size_t bytes);
// The file system takes `bytes` more bytes through the seam's writes, then every write falls short
// as on a full disk (all ones: no limit, the default).
POSIX_SYSTEM_EXPORT void posix_limit_file_writes(std::uint64_t bytes);
}

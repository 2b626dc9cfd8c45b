#pragma once
// Counts of heap calls made anywhere in the process (the bench, the host and the component),
// by a malloc family that stands in for the C library's.
#include <cstdint>

struct heap_calls {
    std::uint64_t allocations = 0;   // malloc, calloc, and realloc of a null pointer
    std::uint64_t reallocations = 0; // realloc of a block already held
    std::uint64_t frees = 0;         // free of a non-null pointer
    std::uint64_t bytes = 0;         // asked for by the allocations and reallocations
};

heap_calls heap_calls_now();

inline heap_calls operator-(const heap_calls& a, const heap_calls& b)
{
    return {a.allocations - b.allocations, a.reallocations - b.reallocations, a.frees - b.frees, a.bytes - b.bytes};
}

// The C library's own entry points do the work; these only count. Exported from the program, so
// the component and the host libraries, loaded later, use them too. Single-threaded use only.
#include "alloc_count.h"

#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {
heap_calls counts;
}

heap_calls heap_calls_now()
{
    return counts;
}

extern "C" {

void* malloc(std::size_t size)
{
    ++counts.allocations;
    counts.bytes += size;
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    ++counts.allocations;
    counts.bytes += count * size;
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size)
{
    if (block == nullptr)
        ++counts.allocations;
    else
        ++counts.reallocations;
    counts.bytes += size;
    return __libc_realloc(block, size);
}

void free(void* block)
{
    if (block != nullptr)
        ++counts.frees;
    __libc_free(block);
}
}

#pragma once
// Windows: a full disk and a heap that runs out, for one module. Its imports of fwrite and realloc
// (the C runtime calls every write and every allocation of the component go through) are pointed
// at fakes while the fault lasts: the test program's own, where the component is linked in, or the
// shipped library's.
#include <windows.h>

#include <cstddef>
#include <cstdio>

#include "redirect_import.h"

namespace test_support {

namespace runtime_fakes {
inline void* original_fwrite = nullptr;
inline void* original_realloc = nullptr;
inline std::size_t room = 0;
inline std::size_t heap_failure_from = 0;

inline size_t __cdecl short_fwrite(const void* buffer, size_t size, size_t count, FILE* file)
{
    using call = size_t(__cdecl*)(const void*, size_t, size_t, FILE*);
    size_t bytes = size * count;
    size_t allowed = bytes < room ? bytes : room;
    room -= allowed;
    size_t written = allowed > 0 ? reinterpret_cast<call>(original_fwrite)(buffer, 1, allowed, file) : 0;
    return size == 0 ? 0 : written / size;
}

inline void* __cdecl failing_realloc(void* block, size_t bytes)
{
    using call = void*(__cdecl*)(void*, size_t);
    if (heap_failure_from != 0 && bytes >= heap_failure_from)
        return nullptr;
    return reinterpret_cast<call>(original_realloc)(block, bytes);
}
} // namespace runtime_fakes

// The disk takes `room` more bytes from the module's writes, then every write falls short.
inline void limit_file_writes(HMODULE module, std::size_t room)
{
    runtime_fakes::room = room;
    void* ignored = nullptr;
    redirect_import(module, "fwrite", reinterpret_cast<void*>(&runtime_fakes::short_fwrite),
                    runtime_fakes::original_fwrite ? &ignored : &runtime_fakes::original_fwrite);
}

inline void lift_file_write_limit(HMODULE module)
{
    void* ignored = nullptr;
    redirect_import(module, "fwrite", runtime_fakes::original_fwrite, &ignored);
}

// Every request of the module for at least `bytes` bytes fails.
inline void fail_heap_from(HMODULE module, std::size_t bytes)
{
    runtime_fakes::heap_failure_from = bytes;
    void* ignored = nullptr;
    redirect_import(module, "realloc", reinterpret_cast<void*>(&runtime_fakes::failing_realloc),
                    runtime_fakes::original_realloc ? &ignored : &runtime_fakes::original_realloc);
}

inline void lift_heap_failure(HMODULE module)
{
    void* ignored = nullptr;
    redirect_import(module, "realloc", runtime_fakes::original_realloc, &ignored);
}

} // namespace test_support

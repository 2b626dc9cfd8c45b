// The runtime's small services: atomics, the heap, the number texts and copies of texts, random
// bits, and process ids.
// rand_s is declared only when asked for, before any runtime header.
#define _CRT_RAND_S
#include "platform.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

namespace platform {

std::int32_t atomic_increment(volatile std::int32_t* value)
{
    return InterlockedIncrement(reinterpret_cast<volatile LONG*>(value));
}

std::int32_t atomic_decrement(volatile std::int32_t* value)
{
    return InterlockedDecrement(reinterpret_cast<volatile LONG*>(value));
}

void* heap_resize(void* block, std::size_t bytes)
{
    return realloc(block, bytes);
}

void heap_free(void* block)
{
    free(block);
}

char* duplicate_text(const char* text)
{
    return _strdup(text);
}

char* int_to_text(std::int32_t value, char* out, int radix)
{
    return _itoa(value, out, radix);
}

char* uint_to_text(std::uint32_t value, char* out, int radix)
{
    return _ultoa(value, out, radix);
}

char* int64_to_text(std::int64_t value, char* out, int radix)
{
    return _i64toa(value, out, radix);
}

std::uint32_t random_bits()
{
    unsigned int bits = 0;
    rand_s(&bits);
    return bits;
}

std::uint32_t process_id()
{
    return GetCurrentProcessId();
}

std::uint32_t thread_id()
{
    return GetCurrentThreadId();
}

bool process_running(std::uint32_t id)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr)
        return GetLastError() != ERROR_INVALID_PARAMETER;
    bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

} // namespace platform

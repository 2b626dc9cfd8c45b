// The runtime's small services: atomics, the heap (with a failure the tests may switch on), the
// number texts of the Microsoft runtime, and process ids.
#include "platform.h"
#include "virtual_system/test_interface.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

std::size_t heap_failure_from = 0;
std::uint64_t heap_requests = 0;
std::uint64_t heap_bytes = 0;

char* to_text(std::uint64_t magnitude, bool negative, char* out, int radix)
{
    if (radix < 2 || radix > 36) {
        out[0] = 0;
        return out;
    }
    char digits[platform::number_text_room];
    int n = 0;
    if (radix == 10) {
        // The usual radix by a constant, which the compiler turns into a multiplication.
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
    } else {
        do {
            int d = static_cast<int>(magnitude % static_cast<unsigned>(radix));
            digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
            magnitude /= static_cast<unsigned>(radix);
        } while (magnitude != 0);
    }
    char* p = out;
    if (negative)
        *p++ = '-';
    while (n > 0)
        *p++ = digits[--n];
    *p = 0;
    return out;
}

} // namespace

namespace platform {

std::int32_t atomic_increment(volatile std::int32_t* value)
{
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

std::int32_t atomic_decrement(volatile std::int32_t* value)
{
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

void* heap_resize(void* block, std::size_t bytes)
{
    ++heap_requests;
    heap_bytes += bytes;
    if (heap_failure_from != 0 && bytes >= heap_failure_from)
        return nullptr;
    return std::realloc(block, bytes);
}

void heap_free(void* block)
{
    std::free(block);
}

char* duplicate_text(const char* text)
{
    ++heap_requests;
    heap_bytes += std::strlen(text) + 1;
    if (heap_failure_from != 0 && std::strlen(text) + 1 >= heap_failure_from)
        return nullptr;
    return strdup(text);
}

char* int_to_text(std::int32_t value, char* out, int radix)
{
    if (radix == 10 && value < 0)
        return to_text(static_cast<std::uint64_t>(-static_cast<std::int64_t>(value)), true, out, radix);
    return to_text(static_cast<std::uint32_t>(value), false, out, radix);
}

char* uint_to_text(std::uint32_t value, char* out, int radix)
{
    return to_text(value, false, out, radix);
}

char* int64_to_text(std::int64_t value, char* out, int radix)
{
    if (radix == 10 && value < 0)
        return to_text(0 - static_cast<std::uint64_t>(value), true, out, radix);
    return to_text(static_cast<std::uint64_t>(value), false, out, radix);
}

std::uint32_t random_bits()
{
    std::uint32_t bits = 0;
    if (getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits))
        bits = static_cast<std::uint32_t>(std::rand());
    return bits;
}

// Read once, as the system keeps it in the thread's own block where no call is needed to read it;
// a child made by fork reads its own.
std::uint32_t process_id()
{
    static std::atomic<std::uint32_t> id{0};
    static const int refreshed_in_children = pthread_atfork(nullptr, nullptr, [] { id.store(0); });
    (void)refreshed_in_children;
    std::uint32_t known = id.load(std::memory_order_relaxed);
    if (known == 0) {
        known = static_cast<std::uint32_t>(getpid());
        id.store(known, std::memory_order_relaxed);
    }
    return known;
}

namespace {

// A thread's identifier never changes, and asking the kernel is a system call: the component asks
// on every call into it (each timer tick), where Windows reads its own thread block. A child made
// by fork is a thread of its own, so it asks again.
thread_local std::uint32_t kept_thread_id = 0;

void forget_thread_id_in_child()
{
    kept_thread_id = 0;
}

} // namespace

std::uint32_t thread_id()
{
    if (kept_thread_id == 0) {
        static const bool told = (pthread_atfork(nullptr, nullptr, forget_thread_id_in_child), true);
        (void)told;
        kept_thread_id = static_cast<std::uint32_t>(gettid());
    }
    return kept_thread_id;
}

bool process_running(std::uint32_t id)
{
    return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

} // namespace platform

// The test interface.
extern "C" {

std::uint64_t posix_heap_requests()
{
    return heap_requests;
}

std::uint64_t posix_heap_bytes()
{
    return heap_bytes;
}

void posix_fail_heap_from(std::size_t bytes)
{
    heap_failure_from = bytes;
}
}

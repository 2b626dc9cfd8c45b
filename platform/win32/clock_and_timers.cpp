// Clocks, pauses, thread timers and the local time texts.
#include "platform.h"

#include <windows.h>

namespace {

// Writes no terminator and returns the place after the second digit, so calls chain; 7 gives "07",
// and anything above 99 loses its hundreds.
char* two_digits(char* out, unsigned value)
{
    out[0] = static_cast<char>('0' + value / 10 % 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

} // namespace

namespace platform {

std::uint32_t tick_ms()
{
    // Wraps to zero after about 49.7 days, so compare readings by unsigned difference.
    return GetTickCount();
}

void sleep_ms(std::uint32_t ms)
{
    Sleep(ms);
}

std::uint64_t monotonic_us()
{
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Whole seconds and remainder are scaled apart, because the full count times 1000000 could
    // overflow 64 bits: at 10000000 ticks a second, 25000000 gives 2000000 + 500000.
    return static_cast<std::uint64_t>(now.QuadPart / frequency * 1000000 +
                                      now.QuadPart % frequency * 1000000 / frequency);
}

std::uintptr_t set_thread_timer(std::uintptr_t requested_id, std::uint32_t interval_ms, timer_proc proc)
{
    // Without a window the system picks the id of a new timer, so kill_thread_timer needs the
    // returned value, not the requested one.
    return SetTimer(nullptr, requested_id, interval_ms, reinterpret_cast<TIMERPROC>(proc));
}

bool kill_thread_timer(std::uintptr_t id)
{
    return KillTimer(nullptr, id) != FALSE;
}

void local_time_and_date(char* time_out, char* date_out)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char* p = two_digits(time_out, now.wHour);
    *p++ = ':';
    p = two_digits(p, now.wMinute);
    *p++ = ':';
    // The terminator lands at index 8, so each buffer needs nine bytes.
    two_digits(p, now.wSecond)[0] = 0;
    p = two_digits(date_out, now.wMonth);
    *p++ = '/';
    p = two_digits(p, now.wDay);
    *p++ = '/';
    two_digits(p, now.wYear % 100)[0] = 0;
}

} // namespace platform

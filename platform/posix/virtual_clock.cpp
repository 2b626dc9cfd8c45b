// The virtual clock: it moves only when a test or the test host says so, and fires the thread
// timers as they fall due, in time order, as the message loop of the one thread would. The local
// time texts read it too, from a base the tests may set. The monotonic clock is the real one, with
// a stall the tests may add to every reading.
#include "platform.h"
#include "virtual_system/test_interface.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include <sched.h>
#include <time.h>

namespace {

struct posix_timer {
    std::uintptr_t id;
    std::uint32_t interval;
    std::uint64_t due;
    platform::timer_proc proc;
};

std::vector<posix_timer>& timers()
{
    static std::vector<posix_timer> list;
    return list;
}

std::uint64_t clock_ms = 0;
std::uintptr_t next_timer_id = 0x1000;
std::int64_t time_base = 0;
// What each reading of the monotonic clock adds, and what the readings have added so far.
std::uint64_t monotonic_stall_us = 0;
std::uint64_t monotonic_stalled_us = 0;

std::tm local_now()
{
    std::int64_t base = time_base;
    if (base == 0) {
        static const std::int64_t at_load = static_cast<std::int64_t>(std::time(nullptr));
        base = at_load;
    }
    std::time_t now = static_cast<std::time_t>(base + static_cast<std::int64_t>(clock_ms / 1000));
    // The clock moves in whole seconds here: the same second needs no second conversion (the
    // system reads its local time from a page it keeps up to date).
    static std::time_t last_now = 0;
    static bool last_local = false;
    static std::tm last_parts{};
    bool local = time_base == 0;
    if (now == last_now && local == last_local && now != 0)
        return last_parts;
    std::tm parts{};
    if (!local)
        gmtime_r(&now, &parts);
    else
        localtime_r(&now, &parts);
    last_now = now;
    last_local = local;
    last_parts = parts;
    return parts;
}

} // namespace

namespace platform {

std::uint32_t tick_ms()
{
    return static_cast<std::uint32_t>(clock_ms);
}

void sleep_ms(std::uint32_t ms)
{
    if (ms == 0) {
        sched_yield();
        return;
    }
    timespec pause{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

std::uint64_t monotonic_us()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    monotonic_stalled_us += monotonic_stall_us;
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u +
           monotonic_stalled_us;
}

std::uintptr_t set_thread_timer(std::uintptr_t, std::uint32_t interval_ms, timer_proc proc)
{
    if (proc == nullptr)
        return 0;
    // As the system, an interval below 10 ms runs at 10 ms.
    std::uint32_t interval = std::max<std::uint32_t>(interval_ms, 10);
    std::uintptr_t id = next_timer_id++;
    timers().push_back(posix_timer{id, interval, clock_ms + interval, proc});
    return id;
}

bool kill_thread_timer(std::uintptr_t id)
{
    auto& list = timers();
    auto it = std::find_if(list.begin(), list.end(), [id](const posix_timer& t) { return t.id == id; });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

void local_time_and_date(char* time_out, char* date_out)
{
    std::tm parts = local_now();
    auto two_digits = [](char* out, int value) {
        out[0] = static_cast<char>('0' + value / 10 % 10);
        out[1] = static_cast<char>('0' + value % 10);
    };
    two_digits(time_out, parts.tm_hour);
    two_digits(time_out + 3, parts.tm_min);
    two_digits(time_out + 6, parts.tm_sec);
    time_out[2] = time_out[5] = ':';
    time_out[8] = 0;
    two_digits(date_out, parts.tm_mon + 1);
    two_digits(date_out + 3, parts.tm_mday);
    two_digits(date_out + 6, parts.tm_year % 100);
    date_out[2] = date_out[5] = '/';
    date_out[8] = 0;
}

} // namespace platform

// The test interface.
extern "C" {

std::uint64_t posix_clock_now()
{
    return clock_ms;
}

std::uint32_t posix_clock_advance(std::uint64_t ms)
{
    std::uint64_t target = clock_ms + ms;
    std::uint32_t calls = 0;
    for (;;) {
        auto& list = timers();
        auto next = std::min_element(list.begin(), list.end(),
                                     [](const posix_timer& a, const posix_timer& b) { return a.due < b.due; });
        if (next == list.end() || next->due > target)
            break;
        clock_ms = next->due;
        next->due += next->interval;
        // The callback may kill or start timers, so nothing from the list is held across it.
        std::uintptr_t id = next->id;
        platform::timer_proc proc = next->proc;
        proc(nullptr, 0x0113 /* WM_TIMER */, id, static_cast<std::uint32_t>(clock_ms));
        ++calls;
    }
    clock_ms = target;
    return calls;
}

std::uint32_t posix_timer_count()
{
    return static_cast<std::uint32_t>(timers().size());
}

void posix_set_time_base(std::int64_t seconds_since_epoch)
{
    time_base = seconds_since_epoch;
}

void posix_stall_monotonic_clock(std::uint64_t us)
{
    monotonic_stall_us = us;
}
}

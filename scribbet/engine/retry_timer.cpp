#include "engine/retry_timer.h"

#include "frame/keep_loaded.h"

namespace scribbet {

namespace {

// The system replaces it by an identifier of its own: a timer without a window cannot pick one.
constexpr std::uintptr_t requested_retry_timer_id = 2;

std::uintptr_t retry_timer_id = 0;

} // namespace

void start_retry_timer(platform::timer_proc proc)
{
    if (retry_timer_id != 0)
        return;
    retry_timer_id = platform::set_thread_timer(requested_retry_timer_id, retry_interval_ms, proc);
    // The system calls the timer whether or not the host still has the library.
    if (retry_timer_id != 0)
        hold_library();
}

void stop_retry_timer()
{
    if (retry_timer_id == 0)
        return;
    platform::kill_thread_timer(retry_timer_id);
    retry_timer_id = 0;
    release_library();
}

std::uintptr_t current_retry_timer_id()
{
    return retry_timer_id;
}

} // namespace scribbet

#include "frame/keep_loaded.h"

namespace scribbet {

namespace {

std::atomic<std::int32_t> holds{0};
// Frames of the library's code now running, and how many of them are calls from the host.
std::atomic<std::int32_t> frames{0};
std::atomic<std::int32_t> host_frames{0};
// Frames ever begun, so that the deferred release sees a frame that began and ended meanwhile.
std::atomic<std::uint32_t> entries{0};
// The thread whose call took the count of frames from 0: the host's thread, which alone calls in.
std::atomic<std::uint32_t> frames_thread{0};
// The reference taken with the first hold; without it nothing is given back.
std::atomic<bool> referenced{false};
// Set as the module unloads all the same: from then on a hold given back gives back nothing.
std::atomic<bool> forgotten{false};

// Zero-initialised before any constructor runs, as the registry's head is.
thread_timer* first_timer = nullptr;

} // namespace

void library_hold::take()
{
    if (taken_)
        return;
    taken_ = true;
    if (forgotten)
        return;
    if (holds.fetch_add(1) == 0 && !referenced)
        referenced = platform::reference_own_image();
}

void library_hold::give_back()
{
    if (!taken_)
        return;
    taken_ = false;
    if (forgotten)
        return;
    if (holds.fetch_sub(1) != 1 || !referenced)
        return;
    referenced = false;
    if (host_frames > 0)
        platform::release_own_image();
    else if (!platform::release_own_image_once_left(&frames, &entries))
        // Kept, for the next last hold to give back: a library left loaded is safe, one unmapped
        // under a caller is not.
        referenced = true;
}

std::int32_t library_holds()
{
    return holds;
}

void forget_library_holds()
{
    forgotten = true;
    holds = 0;
    referenced = false;
}

library_call::library_call()
{
    ++entries;
    if (frames++ == 0)
        frames_thread = platform::thread_id();
}

library_call::~library_call()
{
    --frames;
}

host_call::host_call()
{
    ++host_frames;
}

host_call::~host_call()
{
    --host_frames;
}

std::int32_t library_frames()
{
    return frames;
}

bool wait_for_library_code_elsewhere(std::uint32_t bound_ms)
{
    const std::uint32_t self = platform::thread_id();
    const std::uint32_t start = platform::tick_ms();
    // The frames of the thread that unloads are its own calls, which wait for nothing.
    while (frames > 0 && frames_thread != self) {
        if (platform::tick_ms() - start >= bound_ms)
            return false;
        platform::sleep_ms(1);
    }
    return true;
}

thread_timer::thread_timer(std::uintptr_t requested_id, void (*tick)()) : requested_id_(requested_id), tick_(tick)
{
    next_ = first_timer;
    first_timer = this;
}

thread_timer::~thread_timer()
{
    // Only unlinked: a destroyed timer's ticks find nothing to call. It is a static, destroyed as
    // the module unloads, when the system timer can no longer be killed from every thread.
    for (thread_timer** link = &first_timer; *link != nullptr; link = &(*link)->next_)
        if (*link == this) {
            *link = next_;
            break;
        }
}

void thread_timer::start(std::uint32_t interval_ms)
{
    if (id_ != 0)
        return;
    id_ = platform::set_thread_timer(requested_id_, interval_ms, trampoline);
    // The system calls the timer whether or not the host still has the library.
    if (id_ != 0)
        hold_.take();
}

void thread_timer::restart(std::uint32_t interval_ms)
{
    if (id_ != 0)
        platform::kill_thread_timer(id_);
    // The hold goes on from the old timer to the new one, and back only when there is none.
    id_ = platform::set_thread_timer(requested_id_, interval_ms, trampoline);
    if (id_ != 0)
        hold_.take();
    else
        hold_.give_back();
}

void thread_timer::stop()
{
    if (id_ == 0)
        return;
    platform::kill_thread_timer(id_);
    id_ = 0;
    hold_.give_back();
}

void SYSTEM_CALLBACK thread_timer::trampoline(void*, std::uint32_t, std::uintptr_t id, std::uint32_t)
{
    library_call running;
    for (thread_timer* timer = first_timer; timer != nullptr; timer = timer->next_)
        if (timer->id_ == id && id != 0) {
            timer->tick_();
            return;
        }
}

} // namespace scribbet

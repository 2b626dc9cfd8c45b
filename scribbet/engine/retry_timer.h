#pragma once
// The short timer of the file writer: it tries again to put a held file in place and to remove
// new files that could not be removed. Started and stopped through these two calls alone.
#include <cstdint>

#include "platform.h"

namespace scribbet {

// Every 10 ms, the shortest a thread timer runs at.
constexpr std::uint32_t retry_interval_ms = 10;

// Starts the timer with `proc` unless it runs already.
void start_retry_timer(platform::timer_proc proc);
void stop_retry_timer();
// Identifier of the running retry timer, 0 when none runs.
std::uintptr_t current_retry_timer_id();

} // namespace scribbet

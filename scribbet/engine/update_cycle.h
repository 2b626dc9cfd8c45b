#pragma once
// When the file is written and with which text: start and shut-down, playback events, the timer.
#include <cstdint>

#include "frame/registry.h"
#include "platform.h"
#include "tessaphon/playback_events.h"
#include "tessaphon/start_stop_service.h"
#include "text/text_buffer.h"

namespace scribbet {

void refresh_output(std::int32_t only_if_changed);
void commit_output(std::int32_t only_if_changed);
// Puts the stopped-state text into output_text; false when there is none to write (the stopped
// script is to be formatted, but the host offers no title formatter).
bool make_stopped_text();

// The bounds the preferences page holds a typed interval to, and the interval it puts in place of
// a stored one outside them.
constexpr std::int32_t min_timer_interval = 100;
constexpr std::int32_t max_timer_interval = 999999999;
constexpr std::int32_t repaired_timer_interval = 1000;
// What the timer runs at: the stored interval as the page would show it, repaired when the page
// would repair it. The stored value itself is left to the page.
std::uint32_t timer_interval();

void start_timer();
void stop_timer();
void restart_timer();
void SYSTEM_CALLBACK timer_callback(void* window, std::uint32_t message, std::uintptr_t id, std::uint32_t time);
// Identifier of the running update timer, 0 when none runs.
std::uintptr_t current_timer_id();

class startup_shutdown_object final : public counted<tessaphon::start_stop_service> {
public:
    void on_start() noexcept override;
    void on_shutdown() noexcept override;
};

class playback_events_object final : public counted<tessaphon::playback_events_defaults> {
public:
    void on_new_track(tessaphon::track_handle* track) noexcept override;
    void on_stop(std::int32_t reason) noexcept override;
    void on_pause_change(std::int32_t paused) noexcept override;
    void on_metadata_edit(tessaphon::track_handle* track) noexcept override;
    void on_volume_change(std::int32_t volume) noexcept override;
};

} // namespace scribbet

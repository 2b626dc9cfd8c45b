#pragma once
// When the file is written and with which text: start and shut-down, playback events, the timer.
#include <cstdint>

#include "frame/host_entries.h"
#include "platform.h"
#include "text/text_buffer.h"

namespace scribbet {

void refresh_output(std::int32_t only_if_changed);
void commit_output(std::int32_t only_if_changed);
// Puts the stopped-state text into output_text; false when there is none to write (the stopped
// script is to be formatted, but the host offers no title formatter).
bool make_stopped_text();
// The stopped script into `out`: as it is, or formatted against the dummy track with the fields
// already built; false when it is to be formatted and the host offers no title formatter.
bool format_stopped_text(text_buffer& out, const char* script, bool titleformat);

// The bounds the preferences page holds a typed interval to, and the interval it puts in place of
// a stored one outside them.
constexpr std::int32_t min_timer_interval = 100;
constexpr std::int32_t max_timer_interval = 999999999;
constexpr std::int32_t repaired_timer_interval = 1000;
// What the timer runs at: the stored interval as the page would show it, repaired when the page
// would repair it. The stored value itself is left to the page.
std::uint32_t timer_interval();

// The update timer (requested identifier 1), defined with the other statics; its ticks refresh
// the file.
constexpr std::uintptr_t requested_update_timer_id = 1;
extern thread_timer update_timer;
void update_timer_tick();

void start_timer();
void stop_timer();
void restart_timer();
// Identifier of the running update timer, 0 when none runs.
std::uintptr_t current_timer_id();

class startup_shutdown_object final : public start_stop_entry {
    void start() override;
    void shut_down() override;
};

class playback_events_object final : public playback_events_entry {
    void new_track(tessaphon::track_handle* track) override;
    void stopped(std::int32_t reason) override;
    void pause_changed(std::int32_t paused) override;
    void metadata_edited(tessaphon::track_handle* track) override;
    void volume_changed(std::int32_t volume) override;
};

} // namespace scribbet

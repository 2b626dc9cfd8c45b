#include "engine/update_cycle.h"

#include "engine/cover_output.h"
#include "engine/more_outputs.h"
#include "engine/output_file.h"
#include "engine/output_stream.h"
#include "engine/report_error.h"
#include "engine/special_fields.h"
#include "frame/host_lookup.h"
#include "frame/keep_loaded.h"
#include "settings/component_settings.h"

namespace scribbet {

namespace {

constexpr std::int32_t stop_for_new_track = 2;

// The track the stopped script is formatted against: there is no real track while stopped, and
// the formatter wants one. Lives on the stack for one formatting call.
class dummy_location final : public tessaphon::track_location {
public:
    const char* get_path() noexcept override { return path_; }
    void set_path(const char*) noexcept override {}
    std::int32_t get_subsong() noexcept override { return subsong_; }
    void set_subsong(std::int32_t) noexcept override {}
    void destroy() noexcept override {}

private:
    const char* path_ = "silence://1";
    std::int32_t subsong_ = 0;
};

// Every caller has just formatted or set output_text, so the text may change places with the
// record of the last write.
void write_now()
{
    write_fresh_output_file(settings::append_text.get());
}

// Formats the playing-state script for `track` into output_text; false when the host says no.
bool format_playing_text(tessaphon::track_handle& track)
{
    build_special_fields(true, false, playing_script_fields.get());
    std::int32_t ok =
        track.format_title(&output_text, settings::format_string_new.get(), special_fields_block.field_list());
    return ok != 0;
}

// New track and metadata edit: the handle the host passes, written without comparison, to the
// main file and every extra output that is on.
void write_track_text(tessaphon::track_handle* track)
{
    if (format_playing_text(*track))
        write_now();
    else
        report_error(error_code::format_failed, "");
    write_extra_playing(*track, 0);
    special_fields_block.empty_fields();
}

bool playing()
{
    tessaphon::playback_service* service = playback();
    return service != nullptr && service->is_playing();
}

void refresh_playing(std::int32_t only_if_changed)
{
    tessaphon::track_handle* track = playback()->now_playing();
    if (track == nullptr)
        return;
    if (format_playing_text(*track))
        commit_output(only_if_changed);
    else
        report_error(error_code::format_failed, "");
    write_extra_playing(*track, only_if_changed);
    update_cover(track);
    track->release();
}

} // namespace

std::uintptr_t current_timer_id()
{
    return update_timer.id();
}

void refresh_output(std::int32_t only_if_changed)
{
    if (playing()) {
        refresh_playing(only_if_changed);
    } else {
        if (make_stopped_text())
            commit_output(only_if_changed);
        write_extra_stopped(only_if_changed);
        update_cover(nullptr);
    }
    special_fields_block.empty_fields();
}

void commit_output(std::int32_t only_if_changed)
{
    if (only_if_changed != 0 && output_text_in_place())
        return;
    write_now();
}

bool make_stopped_text()
{
    if (!settings::use_titleformat) {
        output_text.set(settings::stopped_string.get(), no_limit);
        return true;
    }
    if (formatter() == nullptr)
        return false;
    build_special_fields(false, true, stopped_script_fields.get());
    format_stopped_text(output_text, settings::stopped_string.get(), true);
    special_fields_block.empty_fields();
    return true;
}

bool format_stopped_text(text_buffer& out, const char* script, bool titleformat)
{
    if (!titleformat) {
        out.set(script, no_limit);
        return true;
    }
    tessaphon::title_formatter* titles = formatter();
    if (titles == nullptr)
        return false;
    dummy_location location;
    if (tessaphon::track_handle* track = titles->handle_for(&location)) {
        // Whatever the formatter leaves behind is written: the stopped text has no failure case.
        track->format_title(&out, script, special_fields_block.field_list());
        track->release();
    }
    return true;
}

std::uint32_t timer_interval()
{
    // A damaged or hand-edited profile can hold any number; 1 would write a hundred times a second.
    std::int32_t stored = settings::write_timer.get();
    if (stored < min_timer_interval || stored > max_timer_interval)
        return repaired_timer_interval;
    return static_cast<std::uint32_t>(stored);
}

void start_timer()
{
    update_timer.restart(timer_interval());
}

void stop_timer()
{
    update_timer.stop();
}

void restart_timer()
{
    if (!settings::timer_setting) {
        stop_timer();
        return;
    }
    if (settings::plugin_on)
        refresh_output(settings::smart_timer.get());
    start_timer();
}

void update_timer_tick()
{
    if (settings::plugin_on)
        refresh_output(settings::smart_timer.get());
}

// The main start/stop hook.

void startup_shutdown_object::start()
{
    if (settings::plugin_on && settings::on_init) {
        if (make_stopped_text())
            write_now();
        write_extra_stopped(0);
    }
    // Nothing plays yet: a cover left from before goes.
    if (settings::plugin_on)
        update_cover(nullptr);
    restart_timer();
}

void startup_shutdown_object::shut_down()
{
    stop_timer();
    if (settings::plugin_on && settings::on_quit) {
        output_text.set(settings::quit_string.get(), no_limit);
        write_now();
        write_extra_quit();
    }
    if (settings::plugin_on)
        update_cover(nullptr);
    // A text still waiting for a reader to let go is the file's last word: it lands now.
    finish_held_writes();
    release_encoding_store();
    special_fields_block.clear_fields();
}

// Playback events.

void playback_events_object::new_track(tessaphon::track_handle* track)
{
    if (settings::plugin_on && settings::write_txt && track != nullptr)
        write_track_text(track);
    if (settings::plugin_on && track != nullptr)
        update_cover(track);
}

void playback_events_object::stopped(std::int32_t reason)
{
    // Recorded before any gate, so the stopped script always sees why playback stopped.
    last_stop_reason = static_cast<std::int32_t>(static_cast<std::uint32_t>(reason) + 1u);
    if (!settings::plugin_on)
        return;
    // A stop on the way to the next track would show the placeholder for a moment between covers.
    if (reason != stop_for_new_track)
        update_cover(nullptr);
    bool wanted = reason == stop_for_new_track ? bool(settings::write_onstoptrack) : bool(settings::write_onstop);
    if (!wanted)
        return;
    if (make_stopped_text())
        write_now();
    write_extra_stopped(0);
}

void playback_events_object::pause_changed(std::int32_t paused)
{
    if (!settings::plugin_on)
        return;
    if (paused != 0 ? bool(settings::write_onpause) : bool(settings::write_onunpause))
        refresh_output(0);
}

void playback_events_object::metadata_edited(tessaphon::track_handle* track)
{
    if (settings::plugin_on && settings::on_pre && track != nullptr)
        write_track_text(track);
}

void playback_events_object::volume_changed(std::int32_t)
{
    if (settings::plugin_on && settings::on_vol_chg)
        refresh_output(0);
}

} // namespace scribbet

#pragma once
// The player the component listens to: its playlist, where it is in a track, the playback order,
// and the passing of time that ends tracks. It raises its events through `player_events`; the
// application hands them on to the components and to the host settings.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/accounting.h"
#include "core/host_console.h"
#include "core/host_types.h"
#include "core/track_handles.h"

namespace tessaphon_host {

// What the player tells, in the order it happens. `number` is a playlist position from 1.
class player_events {
public:
    virtual void new_track(track_handle_object* track, int number) = 0;
    virtual void stopped(std::int32_t reason) = 0;
    virtual void pause_changed(std::int32_t paused) = 0;
    virtual void seeked(double seconds) = 0;
    virtual void volume_changed(std::int32_t hundredths_db) = 0;
    virtual void tag_edited(track_handle_object* track, int number) = 0;
    virtual void flow_control_changed(const std::string& value) = 0;
    virtual void stop_after_current_changed(std::int32_t on) = 0;

protected:
    ~player_events() = default;
};

// Milliseconds on the host's clock: natively the virtual clock, on Windows the tick count.
std::uint64_t host_clock_ms();

class host_player {
public:
    host_player(accounting& books, host_console& console, player_events& events, std::uint32_t random_seed);
    ~host_player();
    host_player(const host_player&) = delete;
    host_player& operator=(const host_player&) = delete;

    // What the services answer: playlist_number is the 1-based position of the playing (or
    // paused) track, 0 while stopped; playlist_total the playlist's size; position the seconds
    // into the track on the host's clock (0 while stopped); now_playing the current track while
    // playing or paused. At a track's end the next one in the playback order starts with
    // on_new_track alone; at the end of the order, or with "Stop after current" on, playback
    // stops with reason 1 (and "Stop after current" switches itself off, as in the player). A
    // track of length 0 has no known end and plays until told otherwise.
    void set_playlist(std::vector<track> tracks);
    void add_track(track t);
    std::vector<track> playlist() const;
    std::size_t size() const { return playlist_.size(); }
    // Playlist position from 0. While playing or paused: on_stop(2) then on_new_track. Out of
    // range: false, nothing changes.
    bool play(std::size_t index);
    // What the play button does: resumes when paused, else (re)starts the current track, the first
    // one when none was played yet. False with an empty playlist.
    bool play();
    void pause();
    void unpause();
    // User stop: on_stop(0). Nothing when stopped.
    void stop();
    // Next in the playback order (a new track requested: on_stop(2), on_new_track); at the end of
    // the playlist in "Default" order playback stops with reason 1. Stopped: starts the track
    // after the last one played.
    void next();
    // The track before the current one in the playlist (the first one restarts itself), as a new
    // track requested. Stopped with none played yet: the first track.
    void previous();
    // Within the playing track, clamped to 0..length; a seek to the end ends the track.
    void seek(double seconds);
    // Hundredths of a decibel, clamped to -10000..0; on_volume_change when it changes.
    void set_volume(std::int32_t hundredths_db);
    // Changes (or adds) a tag of the track at `index` (from 0); an edit of the playing track
    // reaches on_metadata_edit. False for an index out of range or an empty name.
    bool edit_tag(std::size_t index, std::string_view name, std::string_view value);
    // Playback order by name; false (and nothing changed) for a name the player does not know.
    bool set_flow_control(std::string_view value);
    void set_stop_after_current(std::int32_t on);

    play_state state() const { return state_; }
    double position() const;
    std::int32_t volume() const { return volume_; }
    // 0-based index of the current track, -1 when none.
    int current_index() const { return current_; }
    const std::string& flow_control() const { return flow_; }
    std::int32_t stop_after_current() const { return stop_after_current_; }
    // Counts every change of the playlist's entries (set, added, a tag edited): what was kept can
    // tell whether the person changed anything since.
    std::uint64_t revision() const { return revision_; }

    // While set, `hook` answers every format_title instead of the script (null: the scripts).
    void set_title_hook(title_hook* hook) { context_.hook = hook; }

    // --- for the host's services and its clock --------------------------------------------
    // The playing or paused track, else null.
    track_handle_object* current_handle() const;
    // The one handle of a location: the playlist's entry when it has one, else one kept for it.
    track_handle_object* handle_for(const std::string& path, std::int32_t subsong);
    // Milliseconds until the playing track ends; -1 when it does not end (not playing, or a length
    // of 0, which the player treats as unknown, as for a stream).
    std::int64_t ms_to_track_end() const;
    // Ends every track whose end has come, starting the next in the order.
    void finish_due_tracks();
    // A problem for every info read of a playlist entry begun and never ended.
    void check_info_reads();

private:
    double raw_position() const;
    void anchor(double position);
    void begin_track(int index);
    void end_playback(std::int32_t reason);
    void reshuffle();
    int following(bool by_user);
    void track_finished();

    handle_context context_;
    player_events& events_;
    std::vector<std::unique_ptr<track_handle_object>> playlist_;
    std::vector<std::unique_ptr<track_handle_object>> retired_;       // replaced playlists, still answerable
    std::vector<std::unique_ptr<track_handle_object>> other_handles_; // by the formatter, per location
    int current_ = -1;
    play_state state_ = play_state::stopped;
    double anchor_position_ = 0; // position at anchor_clock_
    std::uint64_t anchor_clock_ = 0;
    std::int32_t volume_ = 0;
    std::string flow_ = flow_default;
    std::int32_t stop_after_current_ = 0;
    std::mt19937 random_;
    std::vector<int> shuffle_order_;
    std::size_t shuffle_next_ = 0;
    std::uint64_t revision_ = 0;
};

} // namespace tessaphon_host

#pragma once
// The test host in one object: loads a component, offers it the player's services, drives the
// player, keeps the console, and counts every reference that crosses the boundary. The program
// `tessaphon`, the session runner and the integration tests all use it in-process.
//
// Everything runs on the thread that made the host_app (the host's main thread), as in the real
// player. One host_app per process: the component keeps the host's callback in a global.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/host_types.h"
#include "tessaphon/component_services.h"
#include "tessaphon/entry_point.h"
#include "tessaphon/guid.h"
#include "tessaphon/host_services.h"
#include "tessaphon/service_entry.h"

namespace tessaphon_host {

struct host_state; // the player's state: core/host_internal.h

class host_app {
public:
    explicit host_app(host_options options = {});
    ~host_app();
    host_app(const host_app&) = delete;
    host_app& operator=(const host_app&) = delete;

    // --- the component's life ---------------------------------------------------------------
    // Loads the library, calls its export once, checks the interface version and walks the
    // registry; reads the component's settings file from the profile if there is one. False with
    // a message in `error` (and nothing loaded) on failure.
    bool load(const std::string& component_path, std::string* error = nullptr);
    // Loads one more component beside the first (after load(), before start()), as the player
    // loads every library of its components folder. It gets its own settings file and stored
    // block (read from the profile), its start/stop and playback_events services join the first
    // one's, its page and menu commands join the first one's in prefs_pages() and menu_paths().
    // Everything else here that names "the component" means the first. False with a message in
    // `error` (and nothing loaded) on failure.
    bool add_component(const std::string& component_path, std::string* error = nullptr);
    // How many components are loaded.
    std::size_t component_count() const;
    bool loaded() const;
    // The block the host hands over at start (what it saved last, or what was set).
    const std::vector<std::uint8_t>& stored_settings() const;
    void set_stored_settings(std::vector<std::uint8_t> bytes);
    // Edits one record of the stored block (replacing a record of that key, or adding one).
    // For use before start(); the component sees it at load_settings.
    void set_component_setting(std::string_view key, std::int32_t value);
    void set_component_setting(std::string_view key, std::string_view text);
    // load_settings with the stored block, set_module_names, then on_start of every start/stop
    // service in registry order.
    void start();
    bool started() const;
    // on_shutdown of every start/stop service, then save_settings into the stored block and the
    // profile (written to a temporary file, then renamed over the old one). False when the
    // profile file could not be written (the old one is then left whole).
    bool shutdown();
    // Writes the settings as the component would save them now into the profile (when there is
    // one), without stopping anything, so that a crash later loses nothing; false when the file
    // could not be written.
    bool save_profile();
    // The profile folder of the options ("" when none is kept).
    const std::string& profile_folder() const;
    // Gives back every reference the host holds on the component and unloads the library.
    // shutdown() first if still started.
    void unload();
    // Moves time on: natively the virtual clock (firing the component's timers), on Windows the
    // real message loop for that long. Playback position and track ends follow.
    void advance(std::uint32_t ms);
    // Windows: the message loop until the main window closes (or WM_QUIT). Natively returns at once.
    void run_until_quit();

    // --- raw access to the component, for tests --------------------------------------------
    tessaphon::host_link* link() const;
    tessaphon::host_callback* callback();
    // Every registry entry in walk order.
    std::vector<tessaphon::service_entry*> entries() const;
    // The host's reference on the component's service (created on first use, given back at
    // unload); null when the component has no such entry.
    tessaphon::component_info* component_info();
    tessaphon::prefs_page* prefs_page();
    tessaphon::menu_command* menu_command();
    // The page of every component that has one, in load order.
    std::vector<tessaphon::prefs_page*> prefs_pages();
    // "Submenu/Command" paths of every menu command of every component, and running one by path
    // (case-insensitive; the first component that has it).
    std::vector<std::string> menu_paths();
    bool run_menu_command(std::string_view path);
    // component_info's texts through a host text object.
    std::string component_name();
    std::string component_version();
    std::string component_about();
    std::string component_module_name();
    // Settings as the component would save them right now (save_settings, no file written).
    std::vector<std::uint8_t> save_component_settings();

    // --- the player -------------------------------------------------------------------------
    // What the services answer: playlist_number is the 1-based position of the playing (or
    // paused) track, 0 while stopped; playlist_total the playlist's size; position the seconds
    // into the track on the host's clock (0 while stopped); now_playing the current track while
    // playing or paused. Every change reaches every playback_events service while the component
    // is started. At a track's end the next one in the playback order starts with on_new_track
    // alone; at the end of the order, or with "Stop after current" on, playback stops with
    // reason 1 (and "Stop after current" switches itself off, as in the player). A track of
    // length 0 has no known end and plays until told otherwise.
    void set_playlist(std::vector<track> tracks);
    void add_track(track t);
    std::vector<track> playlist() const;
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

    play_state state() const;
    double position() const;
    std::int32_t volume() const;
    // 0-based index of the current track, -1 when none.
    int current_index() const;
    std::string flow_control() const;
    std::int32_t stop_after_current() const;

    // --- for benchmarks ----------------------------------------------------------------------
    // While set, every format_title only copies `text` into the result (no script is run), so a
    // writer's own cost can be set against the file system alone. Null: the real formatter.
    void copy_fixed_title(const std::string* text);
    // While on, format_title keeps the extra fields it is handed (entries, without the list's
    // closing zero); last_extra_fields gives the latest.
    void keep_extra_fields(bool on);
    const std::string& last_extra_fields() const;

    // --- host settings ----------------------------------------------------------------------
    // Adds an instance before the real ones (see host_setting_model).
    void add_host_setting(host_setting_model model);

    // --- console and accounting -------------------------------------------------------------
    const std::vector<log_entry>& console() const;
    // A message of the host itself, under the host's name, as a console line (and on stdout when
    // echoing). Severity as the component's: 2 a warning, 3 an error, lower an information.
    void log(std::int32_t severity, std::string message);
    bool console_contains(std::string_view piece) const;
    reference_report references() const;
    // Windows currently registered with a dialog tracker (by index from 0; none past the last).
    std::vector<tessaphon::window> tracked_windows(std::size_t tracker = 0) const;
    // The host's main window (Windows, when made), else null.
    tessaphon::window main_window_handle() const;
#ifdef _WIN32
    // The main window object, for the host's GUI to fill its menus.
    main_window& window();
#endif
    // Windows of the host itself (its preferences window...) that get their dialog messages in the
    // message loop like the component's tracked windows; not part of the dialog tracker's checks.
    void track_host_window(tessaphon::window handle, bool opened);

    // Every call the host made into the component, in order, as short texts ("load_settings 412",
    // "on_start #1", "on_stop 2", "on_new_track 1" (playlist position from 1)...), for order tests
    // and debugging.
    const std::vector<std::string>& call_trace() const;

    // Called after each console message (the GUI shows them; the session runner collects them).
    void on_console(std::function<void(const log_entry&)> listener);

    using impl = host_state;

private:
    std::unique_ptr<impl> impl_;
};

// Milliseconds on the host's clock: natively the virtual clock, on Windows the tick count.
std::uint64_t host_clock_ms();

// The settings block as records (key, data), and back. parse stops at the first damaged record,
// as the component does; `complete` tells whether it reached the end cleanly.
struct settings_record {
    std::string key;
    std::vector<std::uint8_t> data;
};
std::vector<settings_record> parse_settings_block(const std::vector<std::uint8_t>& block, bool* complete = nullptr);
std::vector<std::uint8_t> make_settings_block(const std::vector<settings_record>& records);

} // namespace tessaphon_host

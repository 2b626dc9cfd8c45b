#pragma once
// The host's inside: the reference ledger, the host objects the component calls, and the state
// of the player they answer from. Only host/core includes this.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/host_types.h"
#include "core/module_loader.h"
#include "core/string_text.h"
#include "tessaphon/guids.h"
#include "titleformat/titleformat.h"

#ifdef _WIN32
#include "core/main_window_win32.h"
#endif

namespace tessaphon_host {

// One object's references across the boundary. Objects are never freed while the host lives, so
// a late or extra release lands here instead of in freed memory.
struct ledger_entry {
    std::string label;
    std::int64_t handed = 0;   // references taken (handed to the component, or taken from it)
    std::int64_t returned = 0; // references given back
    bool may_keep = false;     // each component keeps one reference by design
};

class ref_ledger {
public:
    ledger_entry& open(std::string label, bool may_keep = false);
    // `keepers`: how many components were loaded at once, each allowed its one kept reference.
    reference_report report(const std::vector<std::string>& problems, std::int64_t keepers = 1) const;

private:
    std::deque<ledger_entry> entries_; // deque: entries stay put as more are opened
};

struct host_state; // the player's state, defined below

// release / add_ref / query of every host service instance. The count includes the host's own
// reference, which is never given back, so a count below 1 can only be an over-release.
template <class Interface> class host_object : public Interface {
public:
    host_object(host_state& state, ledger_entry& ledger) : state_(state), ledger_(ledger) {}
    virtual ~host_object() = default;

    std::int32_t release() noexcept override
    {
        ++ledger_.returned;
        return --count_;
    }
    std::int32_t add_ref() noexcept override
    {
        ++ledger_.handed;
        return ++count_;
    }
    void* query(void*) noexcept override { return nullptr; }

    // A reference handed out by the host itself (enumerate_instances and friends).
    Interface* hand_out()
    {
        add_ref();
        return this;
    }

protected:
    void unexpected_slot(int slot);
    host_state& state_;
    ledger_entry& ledger_;

private:
    std::int32_t count_ = 1;
};

// The track's own information table: length only.
class track_info_object final : public tessaphon::track_info {
public:
    double length_seconds = 0;
    track_info_object(host_state& state, const std::string& label) : state_(state), label_(label) {}

    void reserved1() noexcept override { unexpected(1); }
    void reserved2() noexcept override { unexpected(2); }
    void reserved3() noexcept override { unexpected(3); }
    void reserved4() noexcept override { unexpected(4); }
    void reserved5() noexcept override { unexpected(5); }
    void reserved6() noexcept override { unexpected(6); }
    void reserved7() noexcept override { unexpected(7); }
    void reserved8() noexcept override { unexpected(8); }
    void reserved9() noexcept override { unexpected(9); }
    void reserved10() noexcept override { unexpected(10); }
    void reserved11() noexcept override { unexpected(11); }
    void reserved12() noexcept override { unexpected(12); }
    void reserved13() noexcept override { unexpected(13); }
    void reserved14() noexcept override { unexpected(14); }
    void reserved15() noexcept override { unexpected(15); }
    void reserved16() noexcept override { unexpected(16); }
    void reserved17() noexcept override { unexpected(17); }
    void reserved18() noexcept override { unexpected(18); }
    void reserved19() noexcept override { unexpected(19); }
    void reserved20() noexcept override { unexpected(20); }
    void reserved21() noexcept override { unexpected(21); }
    double length() noexcept override { return length_seconds; }

private:
    void unexpected(int slot);
    host_state& state_;
    const std::string& label_;
};

// A track as the host knows it: one object per playlist entry, one per other location asked of
// the title formatter. Lives as long as the host.
class track_handle_object final : public tessaphon::track_handle {
public:
    track_handle_object(host_state& state, ledger_entry& ledger, track data);

    void add_ref() noexcept override;
    void release() noexcept override;
    void reserved3() noexcept override { unexpected(3); }
    tessaphon::track_info* info(std::int32_t which) noexcept override;
    void reserved5() noexcept override { unexpected(5); }
    void reserved6() noexcept override { unexpected(6); }
    std::int32_t format_title(tessaphon::text_buffer* out, const char* script,
                              const char* extra_fields) noexcept override;
    void reserved8() noexcept override { unexpected(8); }
    void reserved9() noexcept override { unexpected(9); }
    void reserved10() noexcept override { unexpected(10); }
    void reserved11() noexcept override { unexpected(11); }
    void reserved12() noexcept override { unexpected(12); }
    void begin_info_read() noexcept override;
    void reserved14() noexcept override { unexpected(14); }
    void end_info_read() noexcept override;

    // A reference handed out by the host (now_playing, handle_for).
    tessaphon::track_handle* hand_out();

    track data;
    int info_reads_open = 0;

private:
    void unexpected(int slot);
    host_state& state_;
    ledger_entry& ledger_;
    track_info_object info_;
    std::int64_t count_ = 1;
};

// The host's own console messages: as a warning, under the host's name.
inline constexpr std::int32_t host_console_severity = 2;
inline constexpr const char* host_console_source = "tessaphon";

// The local time of day, "hh:mm:ss.mmm", as the console shows it.
std::string local_time_text();

// Runs a script over a track's fields and the component's extra fields.
std::string format_track(const track& t, const std::string& script, const char* extra_fields, bool* ok,
                         titleformat::script_error* error = nullptr);
// "m:ss" (h:mm:ss from an hour on) of whole seconds.
std::string length_text(double seconds);

class playback_object;
class playlist_object;
class formatter_object;
class log_object;
class tracker_object;
class setting_object_base;
class callback_object;

// A reference the host holds on one of the component's service objects.
struct component_ref {
    tessaphon::service_object* object = nullptr;
    ledger_entry* ledger = nullptr;
};

// A component loaded after the first one: its library, registry, stored block and the services
// the host takes from it on first use. Its start/stop and playback_events services join the
// first component's lists, so every broadcast reaches it.
struct further_component {
    loaded_module module;
    std::string path;
    std::string stem;
    tessaphon::host_link* link = nullptr;
    std::vector<tessaphon::service_entry*> entries;
    std::vector<std::uint8_t> stored;
    component_ref prefs, menu;
};

struct host_state {
    host_options options;
    ref_ledger ledger;
    std::vector<std::string> problems;
    std::vector<std::string> trace;
    std::vector<log_entry> console;
    std::vector<std::function<void(const log_entry&)>> console_listeners;

    // The component.
    loaded_module module;
    std::string module_path;
    std::string module_stem;
    tessaphon::host_link* link = nullptr;
    std::vector<tessaphon::service_entry*> entries;
    std::vector<component_ref> start_stop;    // in registry order, taken at start
    std::vector<component_ref> events;        // playback_events, taken at start
    component_ref info, prefs, menu;          // taken on first use
    std::vector<component_ref> released_refs; // kept for the report after unload
    bool started = false;
    std::vector<std::uint8_t> stored;
    // Every component after the first, in load order.
    std::vector<further_component> further;
    // The most components loaded at once, for the reference report.
    std::size_t peak_components = 0;

    // The player.
    std::vector<std::unique_ptr<track_handle_object>> playlist;
    std::vector<std::unique_ptr<track_handle_object>> retired;       // replaced playlists, still answerable
    std::vector<std::unique_ptr<track_handle_object>> other_handles; // by the formatter, per location
    int current = -1;
    play_state state = play_state::stopped;
    double anchor_position = 0; // position at anchor_clock
    std::uint64_t anchor_clock = 0;
    std::int32_t volume = 0;
    std::string flow = flow_default;
    std::int32_t stop_after_current = 0;
    std::mt19937 random;
    std::vector<int> shuffle_order;
    std::size_t shuffle_next = 0;
    // Benchmarks: format_title copies this text alone instead of running the script, and keeps
    // the extra fields it was handed (both off unless asked for).
    bool copy_fixed_title = false;
    std::string fixed_title;
    bool keep_fields = false;
    std::string kept_fields;

    // Host services. Owned here; pointers into them are handed out.
    std::unique_ptr<playback_object> playback;
    std::unique_ptr<playlist_object> playlist_service;
    std::unique_ptr<formatter_object> formatter;
    std::unique_ptr<log_object> log;
    // options.dialog_trackers instances; the first one's windows get the host's dialog keys and
    // are closed by the host, the others only keep their lists.
    std::vector<std::unique_ptr<tracker_object>> trackers;
    std::vector<std::unique_ptr<setting_object_base>> settings; // extra instances first, real two last
    std::size_t extra_settings = 0;                             // how many of `settings` come before the real two
    setting_object_base* flow_setting = nullptr;
    setting_object_base* sac_setting = nullptr;
    std::vector<tessaphon::window> windows; // registered with the first dialog tracker
    // Registered with each further tracker, in the order of the trackers. Sized once at start.
    std::vector<std::vector<tessaphon::window>> further_tracker_windows;
    std::unique_ptr<callback_object> callback;

#ifdef _WIN32
    main_window main;
#endif

    explicit host_state(host_options opts);
    ~host_state();

    tessaphon::host_callback* host_callback();
    double raw_position() const;
    double position() const;
    track_handle_object* current_handle() const;
    track_handle_object* handle_for(const std::string& path, std::int32_t subsong);
    tessaphon::service_object* enumerate(const tessaphon::guid* cls, std::int32_t index);
    void problem(std::string text);
    void add_console(log_entry entry);
};

// The component's file name without folder and extension ("scribbet"), which names its settings
// file in the profile.
std::string module_stem(const std::string& path);
// Reads the stored block from the profile's settings file, when there is a profile.
void read_profile_settings(host_state& state);
// Writes the stored block to the profile's settings file (beside it first, then renamed over it).
// True when there is no profile; false, with the reason on stderr, when it could not be written.
bool write_profile_settings(host_state& state);
// The settings block the component of `link` would save right now.
std::vector<std::uint8_t> saved_settings_block(host_state& state, tessaphon::host_link* link);
// The same for the settings file of the module `stem`.
void read_profile_settings(const host_state& state, const std::string& stem, std::vector<std::uint8_t>& stored);
bool write_profile_settings(const host_state& state, const std::string& stem, const std::vector<std::uint8_t>& stored);

// Makes the host services and the callback of `state`.
void make_host_services(host_state& state);
// Every watcher of the setting, with on_change(null).
void notify_setting(setting_object_base* setting);
void check_setting_watches(host_state& state);
void add_extra_setting(host_state& state, host_setting_model model);
// Windows: asks every window still registered with the dialog tracker to close (WM_CLOSE), as
// the player does on exit; `final` also destroys what would not close, before the library goes.
void close_tracked_windows(host_state& state, bool final);
void set_setting_text(setting_object_base* setting, const std::string& value);
void set_setting_int(setting_object_base* setting, std::int32_t value);

} // namespace tessaphon_host

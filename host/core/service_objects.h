#pragma once
// The services the host offers the components: playback, playlist, title formatter, log, the
// dialog trackers and the host settings, and the callback through which they are found. Each
// answers from the player and the console; every reference it hands out is in the ledger.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/accounting.h"
#include "core/host_console.h"
#include "core/host_player.h"
#include "core/host_types.h"
#include "tessaphon/host_callback.h"
#include "tessaphon/window.h"

namespace tessaphon_host {

class host_services {
public:
    // The settings start with the player's playback order and "Stop after current".
    host_services(const host_options& options, accounting& books, host_console& console, host_player& player);
    ~host_services();
    host_services(const host_services&) = delete;
    host_services& operator=(const host_services&) = delete;

    // What the components' export is handed.
    tessaphon::host_callback* callback();
    // What get_main_window answers (the program's main window, when it has one).
    void set_main_window(tessaphon::window handle) { main_window_ = handle; }
    tessaphon::window main_window() const { return main_window_; }

    // --- host settings ----------------------------------------------------------------------
    // Adds an instance before the real ones (see host_setting_model).
    void add_setting(host_setting_model model);
    // The player's values, told to every watcher of that setting (with on_change(null)).
    void change_flow_control(const std::string& value);
    void change_stop_after_current(std::int32_t on);
    // A problem for every setting still watched.
    void check_watches();

    // --- dialog trackers --------------------------------------------------------------------
    // Windows currently registered with a tracker (by index from 0; none past the last).
    std::vector<tessaphon::window> tracked_windows(std::size_t tracker = 0) const;
    // Windows of the host itself (its preferences window...) that get their dialog messages in the
    // message loop like the components' tracked windows; not part of the tracker's checks.
    void track_host_window(tessaphon::window handle, bool opened);
    // Windows: asks every window still registered with the first tracker to close (WM_CLOSE), as
    // the player does on exit; `final` also destroys what would not close, before the library goes.
    void close_tracked_windows(bool final);
    // A problem for every window still registered with any tracker.
    void check_windows();

private:
    struct objects;
    accounting& books_;
    tessaphon::window main_window_ = nullptr;
    std::unique_ptr<objects> objects_;
};

} // namespace tessaphon_host

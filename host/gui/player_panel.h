#pragma once
// The player in the main window: the playlist, the transport buttons (Previous, Play, Pause,
// Stop, Next), the seek and volume sliders and the elapsed time. They drive the same host_app
// the sessions drive; a timer keeps what they show in step with the player.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/host_app.h"

namespace tessaphon_host {

// Control ids of the panel's children of the main window.
enum panel_control : int {
    panel_previous = 2001,
    panel_play,
    panel_pause,
    panel_stop,
    panel_next,
    panel_seek,
    panel_volume,
    panel_time,
    panel_status,
    panel_list,
    panel_volume_label,
    panel_alert,
};

// Control ids of the window for an entry typed by hand (File > Add entry...).
enum entry_control : int {
    entry_path = 2101,
    entry_artist,
    entry_title,
    entry_album,
    entry_length,
    entry_add,
    entry_note,
};

class entry_editor;

class player_panel {
public:
    explicit player_panel(host_app& app);
    ~player_panel();
    player_panel(const player_panel&) = delete;
    player_panel& operator=(const player_panel&) = delete;

    // Makes the controls inside the main window and starts the refresh timer.
    bool create(HWND main);
    void destroy();
    // The main window's messages the panel answers (buttons, sliders, the list, size, timer).
    bool handle(HWND window, UINT message, WPARAM wp, LPARAM lp, LRESULT& result);
    // Brings the controls up to date with the player now (the timer does it four times a second).
    void refresh();
    // Warnings and errors that arrive while this says the console is not open are counted in the
    // main window, so that a user started from a desktop sees that there is something to read.
    std::function<bool()> console_open;

    // Adds files through the system's file dialog, tags made up from their names.
    void add_files();
    // Opens the window for an entry typed by hand (or brings it forward).
    void open_entry_editor();
    HWND entry_editor_window() const;

private:
    void layout();
    void fill_list();
    void on_command(int id);
    void on_slider(HWND slider, int code);
    void play_selected_or_current();
    int selected_row() const;
    // Whether `control` is one of the panel's children of the main window.
    bool owns(HWND control) const;

    host_app& app_;
    HWND main_ = nullptr;
    HFONT font_ = nullptr;
    bool seeking_ = false;          // the seek slider is being dragged
    std::size_t seen_messages_ = 0; // console lines counted as read
    std::size_t shown_tracks_ = 0;  // playlist size the list shows
    int shown_current_ = -2;        // current index the list marks
    play_state shown_state_ = play_state::stopped;
    std::unique_ptr<entry_editor> editor_; // the window for entries typed by hand
};

} // namespace tessaphon_host

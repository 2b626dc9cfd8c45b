#pragma once
// The host's windows on Windows: the main window's menu bar (playback, the components' menu
// commands, preferences) and the preferences window, which shows the components' pages in a tree
// by their parent page names. Everything runs on the host's main thread.
#include <windows.h>

#include <memory>
#include <string>

#include "core/host_app.h"
#include "gui/main_window.h"

namespace tessaphon_host {

class preferences_window;
class player_panel;
class console_window;

class host_gui {
public:
    // `main` is the application's main window (open_main_window), which outlives this object.
    host_gui(host_app& app, main_window& main);
    ~host_gui();
    host_gui(const host_gui&) = delete;
    host_gui& operator=(const host_gui&) = delete;

    // Fills the main window's menu bar; call once the component is loaded and the main window
    // exists. File: Add files, Add entry, Preferences, Exit. Playback: Play, Pause, Stop, Next.
    // View: Console. Tools: one submenu per first part of each command path ("Scribbet" > "Write
    // text file now").
    void build_menus();
    // Puts the player into the main window (playlist, transport, seek, volume, elapsed time) and
    // fills the playlist: the one kept in the profile, else the demo tracks. The playlist is kept
    // again when the main window closes.
    void build_player();
    player_panel& panel();

    // View > Console.
    bool open_console();
    HWND console() const;

    // Opens the preferences window, or brings it forward, with the page of that name selected
    // (the first page when no page has that name). False when the window cannot be made.
    bool open_preferences(const std::string& page_name = "Scribbet");
    void close_preferences();

    // The preferences window and the page it shows, or null.
    HWND preferences() const;
    HWND current_page() const;

private:
    host_app& app_;
    main_window& main_;
    std::unique_ptr<preferences_window> prefs_;
    std::unique_ptr<player_panel> panel_;
    std::unique_ptr<console_window> console_;
    bool player_built_ = false;
};

} // namespace tessaphon_host

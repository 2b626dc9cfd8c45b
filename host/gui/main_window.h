#pragma once
// The host's main window on Windows: a plain top-level window whose menu bar other parts of the
// host fill (the playback menu, the components' commands, the preferences). Closing it ends the
// message loop.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace tessaphon_host {

class host_app;

// Registers a window class of the host's program (arrow cursor, `background` a system colour index
// such as COLOR_WINDOW); true when it is registered, also by an earlier call.
bool register_window_class(const wchar_t* name, WNDPROC procedure, int background);

// Where a window of the host opens: centred on its owner, or beside it (below it when there is
// room on its screen, else to its right); a window without an owner centred on the screen. It
// stays inside the owner's screen, so no two windows open stacked in one corner.
enum class placement { centred, beside };
void place_window(HWND window, HWND owner, placement where = placement::centred);

class main_window {
public:
    main_window() = default;
    ~main_window();
    main_window(const main_window&) = delete;
    main_window& operator=(const main_window&) = delete;

    // Creates the window, hidden; false when the system refuses (no display).
    bool create(const std::wstring& title);
    void show();
    void destroy();
    HWND handle() const { return window_; }

    // Adds `item` to the top-level menu `menu` (made on first use, in order of first use); the
    // action runs on the host's main thread when the item is chosen. "-" adds a separator.
    void add_menu_item(const std::wstring& menu, const std::wstring& item, std::function<void()> action);
    // The top-level popup of that name, made on first use: for submenus built by others.
    HMENU menu_popup(const std::wstring& menu);
    // A command id for an item someone else inserts into a popup, and its action.
    UINT register_command(std::function<void()> action);

    // Called for messages the window does not handle itself (the host's GUI hooks in here);
    // return true when handled, with the result in `result`.
    std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT& result)> extra_handler;
    // Called when the window is asked to close, before it goes: the host closes the components'
    // windows it owns while their code is still there to answer.
    std::function<void()> on_close;
    // Called once the window has gone.
    std::function<void()> on_destroyed;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wp, LPARAM lp);
    LRESULT handle_message(HWND window, UINT message, WPARAM wp, LPARAM lp);

    struct popup {
        std::wstring name;
        HMENU menu;
    };
    HWND window_ = nullptr;
    HMENU bar_ = nullptr;
    std::vector<popup> popups_;
    std::vector<std::function<void()>> actions_; // index = command id - first_command
    static constexpr UINT first_command = 40000;
};

// Creates `window` (hidden) as the main window of `app`: what get_main_window answers the
// components, and, when it is asked to close, the components' windows close first. False when the
// system refuses (no display).
bool open_main_window(main_window& window, host_app& app);

} // namespace tessaphon_host

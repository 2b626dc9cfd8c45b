#include "gui/host_gui.h"

#include <vector>

#include "core/playlist_file.h"
#include "core/win32_text.h"
#include "gui/console_window.h"
#include "gui/main_window.h"
#include "gui/player_panel.h"
#include "gui/preferences_window.h"

namespace tessaphon_host {

namespace {

// "Scribbet/Write text file now" -> {"Scribbet", "Write text file now"}.
std::vector<std::wstring> split_path(const std::string& path)
{
    std::vector<std::wstring> parts;
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type slash = path.find('/', start);
        parts.push_back(widen(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start)));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

// The submenu of that name inside `menu`, made on first use.
HMENU submenu(HMENU menu, const std::wstring& name)
{
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING | MIIM_SUBMENU;
        info.dwTypeData = text;
        info.cch = 255;
        if (GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info) && info.hSubMenu != nullptr && name == text)
            return info.hSubMenu;
    }
    HMENU made = CreatePopupMenu();
    AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(made), name.c_str());
    return made;
}

} // namespace

host_gui::host_gui(host_app& app, main_window& main)
    : app_(app), main_(main), prefs_(std::make_unique<preferences_window>(app)),
      panel_(std::make_unique<player_panel>(app)), console_(std::make_unique<console_window>(app))
{
    // What was changed on a page is in the profile as soon as the window closes, not only when the
    // host exits: a crash later keeps it.
    prefs_->on_closed = [this] {
        if (app_.started() && !app_.save_profile())
            app_.console().log(3, "settings not saved to the profile " + app_.profile().folder());
    };
}

host_gui::~host_gui()
{
    // The main window may outlive this object; it must not call back into it.
    main_.extra_handler = nullptr;
}

player_panel& host_gui::panel()
{
    return *panel_;
}

void host_gui::build_player()
{
    main_window& main = main_;
    if (main.handle() == nullptr)
        return;
    if (app_.player().playlist().empty())
        app_.restore_playlist();
    panel_->console_open = [this] { return console_->handle() != nullptr; };
    player_built_ = panel_->create(main.handle());
}

bool host_gui::open_console()
{
    bool opened = console_->open(app_.services().main_window());
    panel_->refresh(); // what it shows now counts as read
    return opened;
}

HWND host_gui::console() const
{
    return console_->handle();
}

void host_gui::build_menus()
{
    main_window& main = main_;
    if (main.handle() == nullptr)
        return;

    // Before the main window goes, the windows that hang on it are closed the way a person closes
    // them, so that each one's owner hears of it (the component unregisters its help window).
    main.extra_handler = [this](HWND window, UINT message, WPARAM wp, LPARAM lp, LRESULT& result) {
        if (message == WM_CLOSE) {
            close_preferences();
            console_->close();
            for (HWND other : app_.services().tracked_windows())
                if (other != window && IsWindow(other))
                    SendMessageW(other, WM_CLOSE, 0, 0);
            if (player_built_)
                app_.keep_playlist();
            panel_->destroy();
        }
        return panel_->handle(window, message, wp, lp, result);
    };

    main.add_menu_item(L"File", L"Add files...", [this] { panel_->add_files(); });
    main.add_menu_item(L"File", L"Add entry...", [this] { panel_->open_entry_editor(); });
    main.add_menu_item(L"File", L"-", nullptr);
    main.add_menu_item(L"File", L"Preferences...", [this] { open_preferences(); });
    main.add_menu_item(L"File", L"-", nullptr);
    // Closing the main window ends the host's message loop.
    main.add_menu_item(L"File", L"Exit", [this] { PostMessageW(app_.services().main_window(), WM_CLOSE, 0, 0); });

    main.add_menu_item(L"Playback", L"Play", [this] { app_.player().play(); });
    main.add_menu_item(L"Playback", L"Pause", [this] {
        if (app_.player().state() == play_state::paused)
            app_.player().unpause();
        else
            app_.player().pause();
    });
    main.add_menu_item(L"Playback", L"Stop", [this] { app_.player().stop(); });
    main.add_menu_item(L"Playback", L"Next", [this] { app_.player().next(); });
    main.add_menu_item(L"View", L"Console", [this] { open_console(); });

    // Every part of a path but the last names a submenu; the last is the command.
    for (const std::string& path : app_.components().menu_paths()) {
        std::vector<std::wstring> parts = split_path(path);
        HMENU menu = main.menu_popup(L"Tools");
        if (menu == nullptr)
            return;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i)
            menu = submenu(menu, parts[i]);
        UINT id = main.register_command([this, path] { app_.components().run_menu_command(path); });
        AppendMenuW(menu, MF_STRING, id, parts.back().c_str());
    }
    DrawMenuBar(main.handle());
}

bool host_gui::open_preferences(const std::string& page_name)
{
    return prefs_->open(app_.services().main_window(), page_name);
}

void host_gui::close_preferences()
{
    prefs_->close();
}

HWND host_gui::preferences() const
{
    return prefs_->handle();
}

HWND host_gui::current_page() const
{
    return prefs_->page();
}

} // namespace tessaphon_host

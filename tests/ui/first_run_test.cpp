// The guide's first run, walked in the host's windows as a new user walks it: the component in
// the player's components folder, settings in the default profile, File > Preferences..., the
// path, UTF-8, the main switch, a second file for the title on the page under it, Play in the main
// window; the files then hold the playing text and the title.
// After File > Exit and a restart the page shows what was set. Built twice: with the DLL of the
// build tree, and (FIRST_RUN_PACKAGED) with the one a user unpacks from the zip.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/host_paths.h"
#include "core/playlist_file.h"
#include "core/win32_text.h"
#include "gui/console_window.h"
#include "gui/host_gui.h"
#include "gui/main_window.h"
#include "gui/player_panel.h"
#include "test_support.h"
#include "ui/resource.h"

namespace {

namespace fs = std::filesystem;
using tessaphon_host::host_app;
using tessaphon_host::host_gui;

fs::path component_to_install()
{
#ifdef FIRST_RUN_PACKAGED
    return test_support::program_folder() / "package-check" / "scribbet.dll";
#else
    return test_support::component_path();
#endif
}

std::string window_text(HWND window)
{
    wchar_t text[1024] = {};
    int n = GetWindowTextW(window, text, 1024);
    return tessaphon_host::narrow(std::wstring(text, static_cast<std::size_t>(n > 0 ? n : 0)));
}

std::vector<std::uint8_t> bytes_of(const std::string& text)
{
    return {text.begin(), text.end()};
}

std::wstring item_text(HMENU menu, int position)
{
    wchar_t text[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 128, MF_BYPOSITION);
    return text;
}

HMENU popup(HWND main, const std::wstring& name)
{
    HMENU bar = GetMenu(main);
    for (int i = 0; i < GetMenuItemCount(bar); ++i)
        if (item_text(bar, i) == name)
            return GetSubMenu(bar, i);
    return nullptr;
}

// The text of a node of the preferences window's tree. (This test is also built on its own, with
// the packaged DLL, without the fixture of the other window tests.)
std::wstring tree_text(HWND tree, HTREEITEM item)
{
    wchar_t text[128] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = 128;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    return text;
}

// As a person chooses a list entry by its text.
void choose_entry(HWND page, int id, const wchar_t* entry)
{
    HWND list = GetDlgItem(page, id);
    int at = static_cast<int>(
        SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry)));
    ASSERT_GE(at, 0);
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// As a person picks a menu item: by its text.
bool choose(HWND main, const std::wstring& menu, const std::wstring& item)
{
    HMENU m = popup(main, menu);
    for (int i = 0; m != nullptr && i < GetMenuItemCount(m); ++i) {
        if (item_text(m, i) == item) {
            SendMessageW(main, WM_COMMAND, MAKEWPARAM(GetMenuItemID(m, i), 0), 0);
            return true;
        }
    }
    return false;
}

// The player as installed for one user: its components folder, and an application data folder
// of its own so that nothing touches the real profile.
class installed_player {
public:
    installed_player() : folder_("first-run")
    {
        fs::create_directories(folder_.path() / "components");
        fs::copy_file(component_to_install(), folder_.path() / "components" / "scribbet.dll");
        appdata_ = folder_.file("Application Data");
        fs::create_directories(fs::u8path(appdata_));
        if (const wchar_t* old = _wgetenv(L"APPDATA"))
            old_appdata_ = old;
        _wputenv_s(L"APPDATA", tessaphon_host::widen(appdata_).c_str());
    }
    ~installed_player() { _wputenv_s(L"APPDATA", old_appdata_.c_str()); }

    std::string components() const { return folder_.file("components"); }
    std::string file(const std::string& name) const { return folder_.file(name); }
    const std::string& appdata() const { return appdata_; }

private:
    test_support::scratch_folder folder_;
    std::string appdata_;
    std::wstring old_appdata_;
};

// What the program does at start: the first component of the folder, the default profile.
std::unique_ptr<host_app> start_player(const installed_player& player, std::string& profile,
                                       tessaphon_host::main_window& main)
{
    std::string why;
    profile = tessaphon_host::default_profile_folder(&why);
    bool made = false;
    std::string error;
    EXPECT_TRUE(tessaphon_host::prepare_profile_folder(profile, true, &made, error)) << error;
    tessaphon_host::host_options o;
    o.profile_dir = profile;
    o.echo_console = false;
    auto app = std::make_unique<host_app>(o);
    EXPECT_TRUE(tessaphon_host::open_main_window(main, *app));
    std::vector<std::string> found = tessaphon_host::components_in(player.components());
    EXPECT_EQ(found.size(), 1u);
    if (found.empty() || !app->load(found.front(), &error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    app->start();
    return app;
}

TEST(first_run, the_guide_walk_writes_the_playing_text_and_a_restart_keeps_the_settings)
{
    installed_player player;
    const std::string out = player.file("nowplaying.txt");
    const std::string title_file = player.file("title.txt");
    std::string profile;
    {
        tessaphon_host::main_window main_window;
        std::unique_ptr<host_app> app = start_player(player, profile, main_window);
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(profile, player.appdata() + "\\tessaphon");
        host_gui gui(*app, main_window);
        gui.build_menus();
        gui.build_player();
        HWND main = app->services().main_window();
        main_window.show();

        ASSERT_TRUE(choose(main, L"File", L"Preferences..."));
        HWND page = gui.current_page();
        ASSERT_NE(page, nullptr);
        SetWindowTextW(GetDlgItem(page, IDC_PATH_BOX), tessaphon_host::widen(out).c_str());
        HWND encoding = GetDlgItem(page, IDC_ENCODING_LIST);
        int utf8 = static_cast<int>(SendMessageW(encoding, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                 reinterpret_cast<LPARAM>(L"Unicode (UTF-8)")));
        ASSERT_GE(utf8, 0);
        SendMessageW(encoding, CB_SETCURSEL, static_cast<WPARAM>(utf8), 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_ENCODING_LIST, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(encoding));
        HWND main_switch = GetDlgItem(page, IDC_PLUGIN_ON);
        EXPECT_EQ(window_text(main_switch), "Enable file writing (main on/off switch)");
        EXPECT_NE(SendMessageW(main_switch, BM_GETCHECK, 0, 0), BST_CHECKED); // off after installing
        SendMessageW(main_switch, BM_CLICK, 0, 0);

        // A second file, for the title alone, on the page under the main one.
        ASSERT_TRUE(gui.open_preferences("More files"));
        HWND more = gui.current_page();
        ASSERT_NE(more, nullptr);
        HWND tree = FindWindowExW(gui.preferences(), nullptr, WC_TREEVIEWW, nullptr);
        ASSERT_NE(tree, nullptr);
        HTREEITEM chosen = TreeView_GetSelection(tree);
        EXPECT_EQ(tree_text(tree, chosen), L"More files");
        EXPECT_EQ(tree_text(tree, TreeView_GetParent(tree, chosen)), L"Scribbet");
        SendMessageW(GetDlgItem(more, IDC_OUTPUT_ADD), BM_CLICK, 0, 0);
        SetWindowTextW(GetDlgItem(more, IDC_OUTPUT_PATH), tessaphon_host::widen(title_file).c_str());
        choose_entry(more, IDC_OUTPUT_ENCODING, L"Unicode (UTF-8, no BOM)");
        HWND script = GetDlgItem(more, IDC_OUTPUT_SCRIPT);
        SendMessageW(script, EM_SETSEL, 0, -1);
        SendMessageW(script, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"[%title%]"));
        gui.close_preferences();
        // Kept the moment the window closes, before any exit.
        EXPECT_TRUE(fs::exists(fs::u8path(profile) / "scribbet.settings"));

        // A first start offers the demo tracks, and File > Add entry... adds one typed by hand.
        ASSERT_EQ(app->player().playlist().size(), tessaphon_host::demo_playlist().size());
        ASSERT_TRUE(choose(main, L"File", L"Add entry..."));
        HWND editor = gui.panel().entry_editor_window();
        ASSERT_NE(editor, nullptr);
        SetDlgItemTextW(editor, tessaphon_host::entry_path, L"C:\\Music\\typed.mp3");
        SetDlgItemTextW(editor, tessaphon_host::entry_title, L"Typed by Hand");
        SetDlgItemTextW(editor, tessaphon_host::entry_length, L"2:05");
        SendMessageW(GetDlgItem(editor, tessaphon_host::entry_add), BM_CLICK, 0, 0);
        ASSERT_EQ(app->player().playlist().size(), tessaphon_host::demo_playlist().size() + 1);
        EXPECT_EQ(app->player().playlist().back().length_seconds, 125);
        SendMessageW(editor, WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindow(editor));

        // Play plays the first.
        SendMessageW(GetDlgItem(main, tessaphon_host::panel_play), BM_CLICK, 0, 0);
        app->advance(300);
        EXPECT_EQ(app->player().state(), tessaphon_host::play_state::playing);
        EXPECT_EQ(test_support::file_bytes(out),
                  bytes_of("\xEF\xBB\xBFNow Playing:\r\nKestrel Bay\r\nLow Tide\r\nHarbour Lights"));
        EXPECT_NE(window_text(GetDlgItem(main, tessaphon_host::panel_status)).find("Low Tide"), std::string::npos);
        EXPECT_EQ(test_support::file_bytes(title_file), bytes_of("Low Tide"));

        ASSERT_TRUE(choose(main, L"File", L"Exit"));
        app->advance(200);
        EXPECT_FALSE(IsWindow(main));
        MSG quit;
        PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        EXPECT_TRUE(app->shutdown());
    }
    EXPECT_TRUE(fs::exists(fs::u8path(profile) / "scribbet.settings"));

    tessaphon_host::main_window main_window;
    std::unique_ptr<host_app> app = start_player(player, profile, main_window);
    ASSERT_NE(app, nullptr);
    host_gui gui(*app, main_window);
    gui.build_menus();
    gui.build_player();
    ASSERT_TRUE(choose(app->services().main_window(), L"File", L"Preferences..."));
    HWND page = gui.current_page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(SendMessageW(GetDlgItem(page, IDC_PLUGIN_ON), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(window_text(GetDlgItem(page, IDC_PATH_BOX)), out);
    EXPECT_EQ(window_text(GetDlgItem(page, IDC_ENCODING_LIST)), "Unicode (UTF-8)");
    ASSERT_TRUE(gui.open_preferences("More files"));
    HWND more = gui.current_page();
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(window_text(GetDlgItem(more, IDC_OUTPUT_PATH)), title_file);
    EXPECT_EQ(window_text(GetDlgItem(more, IDC_OUTPUT_ENCODING)), "Unicode (UTF-8, no BOM)");
    EXPECT_EQ(window_text(GetDlgItem(more, IDC_OUTPUT_SCRIPT)), "[%title%]");
    // The playlist came back from the profile as it was left.
    ASSERT_EQ(app->player().playlist().size(), tessaphon_host::demo_playlist().size() + 1);
    EXPECT_EQ(app->player().playlist().back().path, "C:\\Music\\typed.mp3");
    gui.close_preferences();
    SendMessageW(app->services().main_window(), WM_CLOSE, 0, 0);
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

} // namespace

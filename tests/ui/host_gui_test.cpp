// The test host's own windows around the component: the menus built from the component's menu
// command and the preferences window that holds its page.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gui/console_window.h"
#include "gui/host_gui.h"
#include "gui/main_window.h"
#include "gui/player_panel.h"
#include "ui/resource.h"
#include "ui_fixture.h"
#include "utf8api/utf8api_options.h"

namespace {

using ui_test::tree_text;

using ui_test::file_bytes;
using ui_test::file_exists;
using ui_test::session;

std::wstring item_text(HMENU menu, int position)
{
    wchar_t text[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 128, MF_BYPOSITION);
    return text;
}

// The item of that name in `menu`: its position, or -1.
int find_item(HMENU menu, const std::wstring& name)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        if (item_text(menu, i) == name)
            return i;
    return -1;
}

std::vector<std::wstring> items(HMENU menu)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        names.push_back(item_text(menu, i));
    return names;
}

HMENU popup(HMENU menu, const std::wstring& name)
{
    int at = find_item(menu, name);
    return at < 0 ? nullptr : GetSubMenu(menu, at);
}

void choose_menu_item(HWND main, HMENU menu, const std::wstring& name)
{
    int at = find_item(menu, name);
    ASSERT_GE(at, 0);
    SendMessageW(main, WM_COMMAND, MAKEWPARAM(GetMenuItemID(menu, at), 0), 0);
}

struct gui_session : session {
    gui_session() : out(ui_test::output_path("host-gui-out.txt"))
    {
        set("file_name", out);
        set("use_titleformat", 0);
        set("stopped_string", std::string("menu idle"));
    }
    std::string out;
};

TEST(host_gui, menus_carry_playback_and_the_component_command)
{
    gui_session s;
    ASSERT_TRUE(s.loaded());
    s.app().player().set_playlist({{"C:\\music\\one.mp3", 180, {{"title", "One"}}, 0}});
    s.app().start();
    tessaphon_host::host_gui gui(s.app(), s.main());
    gui.build_menus();
    HWND main = s.app().services().main_window();
    HMENU bar = GetMenu(main);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(items(bar), (std::vector<std::wstring>{L"File", L"Playback", L"View", L"Tools"}));
    EXPECT_EQ(items(popup(bar, L"Playback")), (std::vector<std::wstring>{L"Play", L"Pause", L"Stop", L"Next"}));
    HMENU scribbet = popup(popup(bar, L"Tools"), L"Scribbet");
    ASSERT_NE(scribbet, nullptr);
    EXPECT_EQ(items(scribbet), std::vector<std::wstring>{L"Write text file now"});

    // The command writes even with the main switch off (its default).
    choose_menu_item(main, scribbet, L"Write text file now");
    EXPECT_EQ(file_bytes(s.out), ui_test::bytes_of("menu idle"));

    choose_menu_item(main, popup(bar, L"Playback"), L"Play");
    EXPECT_EQ(s.app().player().state(), tessaphon_host::play_state::playing);
    choose_menu_item(main, popup(bar, L"Playback"), L"Pause");
    EXPECT_EQ(s.app().player().state(), tessaphon_host::play_state::paused);
    choose_menu_item(main, popup(bar, L"Playback"), L"Pause");
    EXPECT_EQ(s.app().player().state(), tessaphon_host::play_state::playing);
    choose_menu_item(main, popup(bar, L"Playback"), L"Stop");
    EXPECT_EQ(s.app().player().state(), tessaphon_host::play_state::stopped);
}

TEST(host_gui, preferences_window_holds_the_page_while_it_is_selected)
{
    gui_session s;
    ASSERT_TRUE(s.loaded());
    s.app().start();
    tessaphon_host::host_gui gui(s.app(), s.main());
    gui.build_menus();
    ASSERT_TRUE(gui.open_preferences("Scribbet"));
    HWND prefs = gui.preferences();
    HWND page = gui.current_page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetParent(page), prefs);
    EXPECT_TRUE(IsWindowVisible(page));
    EXPECT_EQ(ui_test::window_text(GetDlgItem(page, IDC_PATH_BOX)), s.out);

    // "Components" > "Scribbet".
    HWND tree = FindWindowExW(prefs, nullptr, WC_TREEVIEWW, nullptr);
    ASSERT_NE(tree, nullptr);
    HTREEITEM root = TreeView_GetRoot(tree);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree_text(tree, root), L"Components");
    HTREEITEM child = TreeView_GetChild(tree, root);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(tree_text(tree, child), L"Scribbet");
    EXPECT_EQ(TreeView_GetSelection(tree), child);

    // Another node: the page goes. Back: a new page, initialised from the settings again.
    TreeView_SelectItem(tree, root);
    EXPECT_FALSE(IsWindow(page));
    EXPECT_EQ(gui.current_page(), nullptr);
    TreeView_SelectItem(tree, child);
    HWND again = gui.current_page();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(IsWindowVisible(again));

    SendMessageW(prefs, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(again));
    EXPECT_FALSE(IsWindow(prefs));
    EXPECT_EQ(gui.preferences(), nullptr);
}

TEST(host_gui, keyboard_moves_between_the_page_controls)
{
    gui_session s;
    ASSERT_TRUE(s.loaded());
    s.app().start();
    tessaphon_host::host_gui gui(s.app(), s.main());
    ASSERT_TRUE(gui.open_preferences("Scribbet"));
    HWND page = gui.current_page();
    ASSERT_NE(page, nullptr);
    SetForegroundWindow(gui.preferences());
    HWND new_track = GetDlgItem(page, IDC_WRITE_TXT);
    SetFocus(new_track);
    ASSERT_EQ(GetFocus(), new_track);
    bool was = SendMessageW(new_track, BM_GETCHECK, 0, 0) == BST_CHECKED;

    // Space on a check box ticks it; Tab moves to the next control, the path box.
    PostMessageW(new_track, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageW(new_track, WM_KEYUP, VK_SPACE, 0xC0000000);
    s.app().advance(50);
    EXPECT_NE(SendMessageW(new_track, BM_GETCHECK, 0, 0) == BST_CHECKED, was);
    EXPECT_EQ(ui_test::stored_int(s.app(), "write_txt"), was ? 0 : 1);

    PostMessageW(new_track, WM_KEYDOWN, VK_TAB, 0);
    s.app().advance(50);
    EXPECT_EQ(GetFocus(), GetDlgItem(page, IDC_PATH_BOX));
    gui.close_preferences();
}

TEST(host_gui, closing_the_main_window_closes_the_help_window_first)
{
    gui_session s;
    ASSERT_TRUE(s.loaded());
    s.app().start();
    tessaphon_host::host_gui gui(s.app(), s.main());
    gui.build_menus();
    ASSERT_TRUE(gui.open_preferences("Scribbet"));
    SendMessageW(GetDlgItem(gui.current_page(), IDC_SHOW_HELP), BM_CLICK, 0, 0);
    HWND help = s.help_window();
    ASSERT_NE(help, nullptr);

    SendMessageW(s.app().services().main_window(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(help));
    EXPECT_TRUE(s.app().services().tracked_windows().empty());
    EXPECT_EQ(gui.preferences(), nullptr);
    // The main window's close ends the host's loop.
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// The main window's player: the buttons, the sliders and the list drive the same player a session
// drives, and the time and state shown follow it.
TEST(host_gui, main_window_player_drives_the_player)
{
    gui_session s;
    ASSERT_TRUE(s.loaded());
    s.app().player().set_playlist({{"C:\\music\\one.mp3", 180, {{"title", "One"}}, 0},
                                   {"C:\\music\\two.mp3", 200, {{"title", "Two"}, {"artist", "Band"}}, 0},
                                   {"C:\\music\\three.mp3", 3725, {}, 0}});
    s.app().start();
    tessaphon_host::host_gui gui(s.app(), s.main());
    gui.build_menus();
    gui.build_player(); // a playlist is there already: no demo tracks
    HWND main = s.app().services().main_window();
    auto click = [&](int id) { SendMessageW(GetDlgItem(main, id), BM_CLICK, 0, 0); };
    auto text = [&](int id) { return ui_test::window_text(GetDlgItem(main, id)); };
    auto slide = [&](int id, int pos) {
        HWND slider = GetDlgItem(main, id);
        SendMessageW(slider, TBM_SETPOS, TRUE, pos);
        SendMessageW(main, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, pos), reinterpret_cast<LPARAM>(slider));
    };
    HWND list = GetDlgItem(main, tessaphon_host::panel_list);
    ASSERT_EQ(ListView_GetItemCount(list), 3);
    EXPECT_EQ(text(tessaphon_host::panel_status), "Stopped");

    click(tessaphon_host::panel_play);
    EXPECT_EQ(s.app().player().current_index(), 0);
    click(tessaphon_host::panel_next);
    EXPECT_EQ(s.app().player().current_index(), 1);
    EXPECT_EQ(text(tessaphon_host::panel_status), "Playing: Band - Two  (2 of 3)");
    click(tessaphon_host::panel_previous);
    EXPECT_EQ(s.app().player().current_index(), 0);
    click(tessaphon_host::panel_previous); // the first restarts itself
    EXPECT_EQ(s.app().player().current_index(), 0);

    slide(tessaphon_host::panel_seek, 95);
    EXPECT_NEAR(s.app().player().position(), 95, 1);
    EXPECT_EQ(text(tessaphon_host::panel_time), "1:35 / 3:00");
    slide(tessaphon_host::panel_volume, 88); // 12 steps below the top: -12 dB
    EXPECT_EQ(s.app().player().volume(), -1200);
    EXPECT_EQ(text(tessaphon_host::panel_volume_label), "Volume: -12.00 dB");

    click(tessaphon_host::panel_pause);
    EXPECT_EQ(s.app().player().state(), tessaphon_host::play_state::paused);
    EXPECT_EQ(text(tessaphon_host::panel_status).rfind("Paused: One", 0), 0u);
    click(tessaphon_host::panel_play); // resumes
    EXPECT_EQ(s.app().player().state(), tessaphon_host::play_state::playing);

    // A row activated (double click, Enter) plays it; an untagged entry shows its file name.
    NMITEMACTIVATE activate{};
    activate.hdr.hwndFrom = list;
    activate.hdr.idFrom = tessaphon_host::panel_list;
    activate.hdr.code = LVN_ITEMACTIVATE;
    activate.iItem = 2;
    SendMessageW(main, WM_NOTIFY, tessaphon_host::panel_list, reinterpret_cast<LPARAM>(&activate));
    EXPECT_EQ(s.app().player().current_index(), 2);
    EXPECT_EQ(text(tessaphon_host::panel_time), "0:00 / 1:02:05");
    wchar_t title[64] = {};
    ListView_GetItemText(list, 2, 2, title, 64);
    EXPECT_STREQ(title, L"three.mp3");

    click(tessaphon_host::panel_stop);
    EXPECT_EQ(s.app().player().state(), tessaphon_host::play_state::stopped);
    EXPECT_EQ(text(tessaphon_host::panel_time), "0:00 / ?");
}

TEST(host_gui, console_window_lists_every_message_with_time_and_severity)
{
    gui_session s;
    ASSERT_TRUE(s.loaded());
    s.app().start();
    tessaphon_host::host_gui gui(s.app(), s.main());
    gui.build_menus();
    gui.build_player();
    s.app().player().set_playlist({});
    HWND main = s.app().services().main_window();
    // Play with nothing to play says so, where a person looks.
    SendMessageW(GetDlgItem(main, tessaphon_host::panel_play), BM_CLICK, 0, 0);
    ASSERT_TRUE(s.app().console().contains("the playlist is empty"));
    // The main window says there is something to read, until the console is opened.
    s.app().console().log(3, "an error");
    s.app().advance(300);
    EXPECT_EQ(ui_test::window_text(GetDlgItem(main, tessaphon_host::panel_alert)),
              "1 error, 1 warning: View > Console");

    choose_menu_item(main, popup(GetMenu(main), L"View"), L"Console");
    HWND console = gui.console();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(ui_test::window_text(GetDlgItem(main, tessaphon_host::panel_alert)), "");
    HWND rows = FindWindowExW(console, nullptr, WC_LISTVIEWW, nullptr);
    ASSERT_NE(rows, nullptr);
    auto cell = [&](int row, int column) {
        wchar_t text[512] = {};
        ListView_GetItemText(rows, row, column, text, 512);
        return ui_test::utf8(text);
    };
    const std::vector<tessaphon_host::log_entry>& lines = s.app().console().lines();
    ASSERT_EQ(ListView_GetItemCount(rows), static_cast<int>(lines.size()));
    int last = static_cast<int>(lines.size()) - 2;
    EXPECT_EQ(cell(last, 1), "2 warning");
    EXPECT_EQ(cell(last, 2), "tessaphon");
    EXPECT_NE(cell(last, 3).find("the playlist is empty"), std::string::npos);
    EXPECT_EQ(cell(last + 1, 1), "3 error");
    // hh:mm:ss.mmm
    std::string time = cell(last, 0);
    ASSERT_EQ(time.size(), 12u) << time;
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[8], '.');

    // What arrives while it is open is added, from the component too.
    s.app().console().log(3, "a later message");
    s.app().advance(400);
    ASSERT_EQ(ListView_GetItemCount(rows), static_cast<int>(s.app().console().lines().size()));
    EXPECT_EQ(cell(ListView_GetItemCount(rows) - 1, 1), "3 error");
    SendMessageW(console, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(console));
}

// Each window opens on its owner or beside it instead of stacked in one corner: the main window in
// the middle of the screen, the preferences and the entry editor centred on it, the console below
// it.
TEST(host_gui, windows_open_on_or_beside_their_owner)
{
    gui_session s;
    ASSERT_TRUE(s.loaded());
    s.app().start();
    tessaphon_host::host_gui gui(s.app(), s.main());
    gui.build_menus();
    gui.build_player();
    HWND main = s.app().services().main_window();
    auto rect_of = [](HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    };
    auto centre = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    auto same_place = [](POINT a, POINT b) { return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1; };
    RECT screen{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0));
    EXPECT_TRUE(same_place(centre(rect_of(main)), centre(screen)));

    // Away from the middle, with room below it for the console.
    SetWindowPos(main, nullptr, 60, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const RECT owner = rect_of(main);
    ASSERT_TRUE(gui.open_preferences());
    EXPECT_TRUE(same_place(centre(rect_of(gui.preferences())), centre(owner)));
    gui.close_preferences();

    choose_menu_item(main, popup(GetMenu(main), L"File"), L"Add entry...");
    HWND entry = FindWindowW(L"tessaphon_entry", nullptr);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(same_place(centre(rect_of(entry)), centre(owner)));
    SendMessageW(entry, WM_CLOSE, 0, 0);

    ASSERT_TRUE(gui.open_console());
    const RECT console = rect_of(gui.console());
    EXPECT_EQ(console.top, owner.bottom);
    EXPECT_EQ(console.left, owner.left);
    SendMessageW(gui.console(), WM_CLOSE, 0, 0);
}

// The message column takes whatever the console window gives it, and a message longer than any
// column reads whole, wrapped, in the pane below the list.
TEST(host_gui, console_message_column_grows_and_a_message_reads_whole)
{
    gui_session s;
    ASSERT_TRUE(s.loaded());
    s.app().start();
    tessaphon_host::host_gui gui(s.app(), s.main());
    gui.build_menus();
    const std::string long_message = "the start of a long message, " + std::string(400, 'x') + ", and its end";
    s.app().console().log(2, long_message);
    ASSERT_TRUE(gui.open_console());
    HWND console = gui.console();
    HWND rows = FindWindowExW(console, nullptr, WC_LISTVIEWW, nullptr);
    ASSERT_NE(rows, nullptr);
    RECT inside{};
    GetClientRect(rows, &inside);
    const int others =
        ListView_GetColumnWidth(rows, 0) + ListView_GetColumnWidth(rows, 1) + ListView_GetColumnWidth(rows, 2);
    const int message = ListView_GetColumnWidth(rows, 3);
    EXPECT_EQ(others + message, inside.right) << "the columns fill the list";

    RECT frame{};
    GetWindowRect(console, &frame);
    SetWindowPos(console, nullptr, 0, 0, frame.right - frame.left + 400, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(ListView_GetColumnWidth(rows, 3), message + 400);

    const int last = ListView_GetItemCount(rows) - 1;
    ListView_SetItemState(rows, last, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    HWND details = FindWindowExW(console, nullptr, L"EDIT", nullptr);
    ASSERT_NE(details, nullptr);
    const std::string shown = ui_test::window_text(details);
    EXPECT_NE(shown.find(long_message), std::string::npos) << shown;
    EXPECT_NE(shown.find("2 warning"), std::string::npos) << shown;
    // Wrapped: the pane never scrolls sideways.
    EXPECT_EQ(GetWindowLongPtrW(details, GWL_STYLE) & (ES_AUTOHSCROLL | WS_HSCROLL), 0);
    SendMessageW(console, WM_CLOSE, 0, 0);
}

} // namespace

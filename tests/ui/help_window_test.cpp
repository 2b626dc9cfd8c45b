// The help window of the real DLL, opened from the page's "Help" button in the test host.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ui/help_window.h"
#include "ui/resource.h"
#include "ui_fixture.h"

namespace {

using ui_test::session;

bool tracked(session& s, HWND window, std::size_t tracker = 0)
{
    auto windows = s.app().services().tracked_windows(tracker);
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// The page open in the host and its "Help" button pressed: the help window it opened, or null.
HWND open_help(session& s)
{
    if (!s.loaded()) {
        ADD_FAILURE() << "the component did not load";
        return nullptr;
    }
    s.open();
    s.click(IDC_SHOW_HELP);
    return s.help_window();
}

RECT client_rect_of(HWND box, HWND dialog)
{
    RECT r{};
    GetWindowRect(box, &r);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST(help_window, help_opens_one_window_and_a_second_press_brings_it_back)
{
    session s;
    ASSERT_TRUE(s.loaded());
    s.open();
    ASSERT_EQ(s.help_window(), nullptr);

    s.click(IDC_SHOW_HELP);
    HWND help = s.help_window();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(IsWindowVisible(help));
    EXPECT_TRUE(tracked(s, help));
    EXPECT_EQ(GetWindow(help, GW_OWNER), s.app().services().main_window());
    EXPECT_EQ(ui_test::window_text(GetDlgItem(help, IDC_HELP_TEXT)), scribbet::help_text);

    ShowWindow(help, SW_HIDE);
    s.click(IDC_SHOW_HELP);
    EXPECT_EQ(ui_test::windows_titled(L"Scribbet help").size(), 1u);
    EXPECT_EQ(s.help_window(), help);
    EXPECT_TRUE(IsWindowVisible(help));
    auto windows = s.app().services().tracked_windows();
    EXPECT_EQ(std::count(windows.begin(), windows.end(), help), 1);

    // Closing the page leaves the help window open.
    DestroyWindow(s.page());
    EXPECT_TRUE(IsWindow(help));
}

// The host may offer several trackers; each one is told of the window and of its end, and each
// reference taken on them is given back.
TEST(help_window, every_dialog_tracker_holds_the_window_while_it_is_open)
{
    session s(3);
    HWND help = open_help(s);
    ASSERT_NE(help, nullptr);
    for (std::size_t tracker = 0; tracker < 3; ++tracker) {
        EXPECT_TRUE(tracked(s, help, tracker)) << "tracker " << tracker;
        EXPECT_EQ(s.app().services().tracked_windows(tracker).size(), 1u) << "tracker " << tracker;
    }

    SendMessageW(help, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(help));
    for (std::size_t tracker = 0; tracker < 3; ++tracker)
        EXPECT_TRUE(s.app().services().tracked_windows(tracker).empty()) << "tracker " << tracker;
    tessaphon_host::reference_report report = s.app().references();
    int trackers = 0;
    for (const tessaphon_host::reference_line& line : report.lines)
        if (line.object.rfind("dialog tracker", 0) == 0) {
            ++trackers;
            EXPECT_EQ(line.status, tessaphon_host::reference_line::verdict::balanced) << report.text();
        }
    EXPECT_EQ(trackers, 3) << report.text();
    EXPECT_TRUE(report.problems.empty()) << report.text();
}

TEST(help_window, closing_then_help_opens_a_fresh_window_at_the_top)
{
    session s;
    HWND first = open_help(s);
    ASSERT_NE(first, nullptr);
    HWND box = GetDlgItem(first, IDC_HELP_TEXT);
    EXPECT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SendMessageW(box, EM_LINESCROLL, 0, 20);
    ASSERT_GT(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    SendMessageW(first, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_FALSE(tracked(s, first));
    EXPECT_EQ(s.help_window(), nullptr);

    s.click(IDC_SHOW_HELP);
    HWND second = s.help_window();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(tracked(s, second));
    HWND fresh = GetDlgItem(second, IDC_HELP_TEXT);
    EXPECT_EQ(SendMessageW(fresh, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    DWORD from = 0, to = 0;
    SendMessageW(fresh, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, to) << "nothing selected";
}

TEST(help_window, box_follows_a_resize_by_exactly_the_change)
{
    session s;
    HWND help = open_help(s);
    ASSERT_NE(help, nullptr);
    HWND box = GetDlgItem(help, IDC_HELP_TEXT);
    RECT window{};
    GetWindowRect(help, &window);
    const RECT initial = client_rect_of(box, help);
    RECT client{};
    GetClientRect(help, &client);
    // The box fills the client area from the start.
    EXPECT_EQ(initial.left, 0);
    EXPECT_EQ(initial.top, 0);
    EXPECT_EQ(initial.right, client.right);
    EXPECT_EQ(initial.bottom, client.bottom);

    const int w = window.right - window.left, h = window.bottom - window.top;
    struct {
        int dw, dh;
    } const changes[] = {{100, 100}, {37, -20}, {-50, -50}, {0, 0}};
    for (const auto& c : changes) {
        SetWindowPos(help, nullptr, 0, 0, w + c.dw, h + c.dh, SWP_NOMOVE | SWP_NOZORDER);
        RECT now = client_rect_of(box, help);
        EXPECT_EQ(now.left, initial.left) << c.dw << ',' << c.dh;
        EXPECT_EQ(now.top, initial.top) << c.dw << ',' << c.dh;
        EXPECT_EQ(now.right - now.left, initial.right - initial.left + c.dw) << c.dw << ',' << c.dh;
        EXPECT_EQ(now.bottom - now.top, initial.bottom - initial.top + c.dh) << c.dw << ',' << c.dh;
    }
}

TEST(help_window, text_can_be_selected_but_not_edited)
{
    session s;
    HWND help = open_help(s);
    ASSERT_NE(help, nullptr);
    HWND box = GetDlgItem(help, IDC_HELP_TEXT);
    SetFocus(box);

    SendMessageW(box, WM_CHAR, L'x', 0);
    SendMessageW(box, WM_CHAR, VK_BACK, 0);
    SendMessageW(box, WM_PASTE, 0, 0);
    EXPECT_EQ(ui_test::window_text(box), scribbet::help_text);

    SendMessageW(box, EM_SETSEL, 0, 15);
    DWORD from = 0, to = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 15u);
}

TEST(help_window, dialog_commands_do_not_close_it_only_a_close_does)
{
    session s;
    HWND help = open_help(s);
    ASSERT_NE(help, nullptr);
    HWND box = GetDlgItem(help, IDC_HELP_TEXT);
    SetFocus(box);

    // What Escape and Return become in a dialog without a default button; and Return typed in the
    // box, through the host's message loop that gives tracked windows their dialog keys.
    SendMessageW(help, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    SendMessageW(help, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(box, WM_KEYUP, VK_RETURN, 0xC0000000);
    s.app().advance(50);
    EXPECT_TRUE(IsWindow(help));
    EXPECT_EQ(ui_test::window_text(box), scribbet::help_text);

    // Escape typed in the box: a multi-line box would ask its dialog to close; this one does not.
    PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageW(box, WM_CHAR, VK_ESCAPE, 0x00010001);
    PostMessageW(box, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    s.app().advance(50);
    EXPECT_TRUE(IsWindow(help));
    EXPECT_TRUE(tracked(s, help));
    EXPECT_EQ(s.help_window(), help);

    // The caption's close button (and the system menu, and Alt+F4) closes it.
    SendMessageW(help, WM_SYSCOMMAND, SC_CLOSE, 0);
    s.app().advance(50);
    EXPECT_FALSE(IsWindow(help));
    EXPECT_FALSE(tracked(s, help));
    s.click(IDC_SHOW_HELP);
    EXPECT_NE(s.help_window(), nullptr);
}

} // namespace

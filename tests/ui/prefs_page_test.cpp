// The preferences page of the real DLL, driven through its controls in the test host.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "default_settings.h"
#include "ui/resource.h"
#include "ui_fixture.h"
#include "utf8api/utf8api_options.h"

namespace {

using ui_test::bytes_of;
using ui_test::file_bytes;
using ui_test::file_exists;
using ui_test::session;
using ui_test::stored_int;
using ui_test::stored_text;

const std::string default_path = test_support::default_of("file_name").text;
const std::string default_quit = test_support::default_of("quit_string").text;

std::int32_t default_int(const std::string& key)
{
    return test_support::default_of(key).number;
}

// The page's writes, with a known stopped text: the host is stopped, so every write is "idle".
struct page : session {
    explicit page(const std::string& file = "prefs-page-out.txt") : out(ui_test::output_path(file))
    {
        utf8api_stub_shell(1);
        utf8api_stub_file_dialog(2, nullptr);
        set("file_name", out);
        set("use_titleformat", 0);
        set("stopped_string", std::string("idle"));
    }
    std::string out;
};

TEST(prefs_page, tab_order_follows_the_template)
{
    page p;
    ASSERT_TRUE(p.loaded());
    HWND window = p.open();
    ASSERT_NE(window, nullptr);
    // Every control but the group boxes, the labels and the script box, in template order.
    const int expected[] = {1017, 1006, 1022, 1025, 1026, 1029, 1031, 1032, 1033, 1036, 1037, 1027, 1034, 1038, 1018,
                            1019, 1040, 1020, 1042, 1043, 1044, 1045, 1023, 1024, 1046, 1030, 1039, 1041, 1047};
    std::vector<int> seen;
    HWND first = GetNextDlgTabItem(window, nullptr, FALSE);
    for (HWND at = first; at != nullptr && seen.size() <= std::size(expected);) {
        seen.push_back(GetDlgCtrlID(at));
        at = GetNextDlgTabItem(window, at, FALSE);
        if (at == first)
            break;
    }
    EXPECT_EQ(seen, std::vector<int>(std::begin(expected), std::end(expected)));
    EXPECT_FALSE(GetWindowLongW(window, GWL_STYLE) & WS_CAPTION);
    EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_CHILD);
}

TEST(prefs_page, page_is_created_hidden_and_named_for_the_host)
{
    page p;
    ASSERT_TRUE(p.loaded());
    p.app().start();
    tessaphon::prefs_page* prefs = p.app().components().prefs_page();
    ASSERT_NE(prefs, nullptr);
    EXPECT_STREQ(prefs->page_name(), "Scribbet");
    EXPECT_STREQ(prefs->parent_page_name(), "Components");
    HWND window = prefs->create_page(p.app().services().main_window());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(GetParent(window), p.app().services().main_window());
    // Initialised by the time it is handed over.
    EXPECT_EQ(ui_test::window_text(GetDlgItem(window, IDC_PATH_BOX)), p.out);
    DestroyWindow(window);
}

TEST(prefs_page, opens_on_the_playing_script_and_typing_stores_it)
{
    page p;
    ASSERT_TRUE(p.loaded());
    p.open();
    EXPECT_EQ(p.tab_selection(), 0);
    EXPECT_EQ(p.text(IDC_SCRIPT_BOX), test_support::default_playing_script);

    LRESULT end = GetWindowTextLengthW(p.item(IDC_SCRIPT_BOX));
    SendMessageW(p.item(IDC_SCRIPT_BOX), EM_SETSEL, static_cast<WPARAM>(end), end);
    p.type(IDC_SCRIPT_BOX, "!");
    EXPECT_EQ(stored_text(p.app(), "format_string_new"), std::string(test_support::default_playing_script) + "!");
}

TEST(prefs_page, switching_tabs_keeps_what_was_typed)
{
    page p;
    ASSERT_TRUE(p.loaded());
    p.open();
    p.pick_tab(1);
    EXPECT_EQ(p.tab_selection(), 1);
    EXPECT_EQ(p.text(IDC_SCRIPT_BOX), "idle");
    p.paste_over(IDC_SCRIPT_BOX, "stopped now");

    p.pick_tab(2);
    EXPECT_EQ(stored_text(p.app(), "stopped_string"), "stopped now");
    EXPECT_EQ(p.text(IDC_SCRIPT_BOX), default_quit);
    EXPECT_EQ(stored_text(p.app(), "quit_string"), default_quit);

    p.pick_tab(1);
    EXPECT_EQ(p.text(IDC_SCRIPT_BOX), "stopped now");
    // Leaving a script without typing stores it back unchanged.
    EXPECT_EQ(stored_text(p.app(), "format_string_new"), test_support::default_playing_script);
}

TEST(prefs_page, out_of_range_interval_is_repaired_when_the_page_opens)
{
    struct {
        std::int32_t stored;
        std::int32_t shown;
    } const cases[] = {{50, 1000}, {99, 1000}, {-1, 1000}, {1000000000, 1000}, {100, 100}, {999999999, 999999999}};
    for (const auto& c : cases) {
        page p;
        ASSERT_TRUE(p.loaded());
        p.set("write_timer", c.stored);
        p.open();
        EXPECT_EQ(p.text(IDC_TIMER_BOX), std::to_string(c.shown)) << c.stored;
        EXPECT_EQ(stored_int(p.app(), "write_timer"), c.shown) << c.stored;
    }
}

TEST(prefs_page, typed_interval_is_held_to_its_bounds_and_the_box_keeps_the_text)
{
    page p;
    ASSERT_TRUE(p.loaded());
    p.open();
    struct {
        const char* text;
        std::int32_t stored;
    } const cases[] = {
        {"", 100},
        {"99", 100},
        {"100", 100},
        {"2500", 2500},
        {"999999999", 999999999},
        {"1000000000", 999999999},
        {"-5", 999999999},
        // Past the 32-bit range: the largest value, not a wrapped small one.
        {"4294967396", 999999999},
        {"  750", 750},
    };
    for (const auto& c : cases) {
        p.paste_over(IDC_TIMER_BOX, c.text);
        p.set_box_text(IDC_TIMER_BOX, c.text); // a paste is cut to nine digits; setting the text is not
        EXPECT_EQ(stored_int(p.app(), "write_timer"), c.stored) << '"' << c.text << '"';
        EXPECT_EQ(p.text(IDC_TIMER_BOX), c.text);
    }

    // Keystroke by keystroke: each one stores at once.
    p.set_box_text(IDC_TIMER_BOX, "");
    std::vector<std::int32_t> after_each;
    for (char digit : std::string("500")) {
        p.type(IDC_TIMER_BOX, std::string(1, digit));
        after_each.push_back(stored_int(p.app(), "write_timer"));
    }
    EXPECT_EQ(after_each, (std::vector<std::int32_t>{100, 100, 500}));
    EXPECT_EQ(p.text(IDC_TIMER_BOX), "500");
    // The box takes digits only from the keyboard.
    p.type(IDC_TIMER_BOX, "-x");
    EXPECT_EQ(p.text(IDC_TIMER_BOX), "500");
}

TEST(prefs_page, lists_show_and_store_their_positions)
{
    struct {
        const char* key;
        int id;
        std::int32_t stored;
        int shown;
        const char* entry;
    } const opening[] = {
        {"file_format", IDC_ENCODING_LIST, 7, 0, "ANSI"},
        {"file_format", IDC_ENCODING_LIST, -1, 0, "ANSI"},
        {"file_format", IDC_ENCODING_LIST, 2, 2, "Unicode"},
        {"file_format", IDC_ENCODING_LIST, 3, 3, "Unicode (UTF-8, no BOM)"},
        {"file_format", IDC_ENCODING_LIST, 4, 0, "ANSI"},
        {"append_text", IDC_WRITE_MODE_LIST, 5, 0, "Overwrite"},
        {"append_text", IDC_WRITE_MODE_LIST, 1, 1, "Append"},
    };
    for (const auto& c : opening) {
        page p;
        ASSERT_TRUE(p.loaded());
        p.set(c.key, c.stored);
        p.open();
        EXPECT_EQ(p.list_selection(c.id), c.shown) << c.key << ' ' << c.stored;
        EXPECT_EQ(p.text(c.id), c.entry) << c.key << ' ' << c.stored;
        EXPECT_EQ(stored_int(p.app(), c.key), c.shown) << c.key << ' ' << c.stored;
    }

    page p;
    ASSERT_TRUE(p.loaded());
    p.open();
    EXPECT_EQ(SendMessageW(p.item(IDC_ENCODING_LIST), CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageW(p.item(IDC_WRITE_MODE_LIST), CB_GETCOUNT, 0, 0), 2);
    p.choose(IDC_ENCODING_LIST, 1);
    EXPECT_EQ(stored_int(p.app(), "file_format"), 1);
    EXPECT_EQ(p.text(IDC_ENCODING_LIST), "Unicode (UTF-8)");
    p.choose(IDC_ENCODING_LIST, 3);
    EXPECT_EQ(stored_int(p.app(), "file_format"), 3);
    EXPECT_EQ(p.text(IDC_ENCODING_LIST), "Unicode (UTF-8, no BOM)");
    p.choose(IDC_WRITE_MODE_LIST, 1);
    EXPECT_EQ(stored_int(p.app(), "append_text"), 1);
}

struct check_case {
    int id;
    const char* key;
};
const check_case check_boxes[] = {
    {IDC_WRITE_TXT, "write_txt"},
    {IDC_ON_INIT, "on_init"},
    {IDC_ON_QUIT, "on_quit"},
    {IDC_ON_PRE, "on_pre"},
    {IDC_ON_VOL_CHG, "on_vol_chg"},
    {IDC_ON_FLOW_CHANGE, "on_flow_change"},
    {IDC_WRITE_ONSTOP, "write_onstop"},
    {IDC_WRITE_ONPAUSE, "write_onpause"},
    {IDC_WRITE_ONSTOPTRACK, "write_onstoptrack"},
    {IDC_TIMER_SETTING, "timer_setting"},
    {IDC_WRITE_ON_STRING_CHANGE, "write_on_string_change"},
    {IDC_WRITE_ONUNPAUSE, "write_onunpause"},
    {IDC_ON_SAC_CHANGE, "on_sac_change"},
    {IDC_SMART_TIMER, "smart_timer"},
    {IDC_PLUGIN_ON, "plugin_on"},
    {IDC_USE_TITLEFORMAT, "use_titleformat"},
    {IDC_REPLACE_IN_ONE_STEP, "replace_in_one_step"},
};

TEST(prefs_page, each_check_box_shows_and_stores_its_setting)
{
    page p;
    ASSERT_TRUE(p.loaded());
    // Every box starts from the opposite of its default, so that showing a default is no pass.
    for (const auto& c : check_boxes)
        p.set(c.key, default_int(c.key) != 0 ? 0 : 1);
    p.open();
    for (const auto& c : check_boxes) {
        bool flipped = default_int(c.key) == 0;
        EXPECT_EQ(p.checked(c.id), flipped) << c.key;
        p.click(c.id);
        EXPECT_EQ(stored_int(p.app(), c.key), flipped ? 0 : 1) << c.key;
        EXPECT_EQ(p.checked(c.id), !flipped) << c.key;
        p.click(c.id);
        EXPECT_EQ(stored_int(p.app(), c.key), flipped ? 1 : 0) << c.key;
    }
}

TEST(prefs_page, boxes_store_the_path_and_the_separator_as_typed)
{
    page p;
    ASSERT_TRUE(p.loaded());
    p.set("app_sep", std::string(" | "));
    p.open();
    EXPECT_EQ(p.text(IDC_PATH_BOX), p.out);
    EXPECT_EQ(p.text(IDC_SEPARATOR_BOX), " | ");

    p.set_box_text(IDC_PATH_BOX, "C:\\music\\now \xce\xb1.txt");
    EXPECT_EQ(stored_text(p.app(), "file_name"), "C:\\music\\now \xce\xb1.txt");
    // Return in the separator box types a line break into the separator.
    p.paste_over(IDC_SEPARATOR_BOX, "");
    SendMessageW(p.item(IDC_SEPARATOR_BOX), WM_CHAR, VK_RETURN, 0);
    p.type(IDC_SEPARATOR_BOX, "--");
    EXPECT_EQ(stored_text(p.app(), "app_sep"), "\r\n--");
}

// What Reset returns to its default, in its order, each with a value away from the default.
const test_support::setting_record reset_covers[] = {
    test_support::number_setting("write_txt", 0),
    test_support::number_setting("write_onstop", 0),
    test_support::number_setting("write_onstoptrack", 0),
    test_support::number_setting("file_format", 2),
    test_support::number_setting("append_text", 1),
    test_support::number_setting("write_timer", 5000),
    test_support::number_setting("timer_setting", 1),
    test_support::number_setting("write_onpause", 0),
    test_support::number_setting("write_onunpause", 0),
    test_support::number_setting("write_on_string_change", 0),
    test_support::number_setting("on_pre", 0),
    test_support::number_setting("smart_timer", 1),
    test_support::number_setting("on_vol_chg", 1),
    test_support::number_setting("on_flow_change", 1),
    test_support::number_setting("plugin_on", 1),
    test_support::number_setting("use_titleformat", 0),
    test_support::number_setting("on_sac_change", 1),
    test_support::number_setting("replace_in_one_step", 1),
    test_support::text_setting("file_name", ""), // the page's own output file, set by the fixture
    test_support::text_setting("format_string_new", "P"),
    test_support::text_setting("stopped_string", "idle"),
    test_support::text_setting("quit_string", "bye"),
    test_support::text_setting("app_sep", "--"),
};

TEST(prefs_page, reset_returns_defaults_but_keeps_startup_quit_and_errors)
{
    page p;
    ASSERT_TRUE(p.loaded());
    for (const auto& r : reset_covers) {
        const test_support::setting_record& d = test_support::default_of(r.key);
        ASSERT_EQ(d.key, r.key);
        if (r.is_text && r.key != "file_name") {
            ASSERT_NE(r.text, d.text) << r.key;
            p.set(r.key, r.text);
        } else if (!r.is_text) {
            ASSERT_NE(r.number, d.number) << r.key;
            p.set(r.key, r.number);
        }
    }
    // Kept by Reset: these too start away from their defaults.
    p.set("on_init", 0);
    p.set("on_quit", 0);
    p.set("show_error", 0);
    DeleteFileW(ui_test::wide(p.out).c_str());
    p.app().start();
    p.open();
    // With the timer and file writing on, the start wrote once (a new file in append mode: the
    // mark, no separator); the update that filling the timer box ran found the text unchanged.
    EXPECT_EQ(file_bytes(p.out), (std::vector<std::uint8_t>{0xFF, 0xFE, 'i', 0, 'd', 0, 'l', 0, 'e', 0}));
    const std::string last_written = stored_text(p.app(), "last_file_written");
    EXPECT_EQ(last_written, p.out);
    DeleteFileW(ui_test::wide(p.out).c_str());
    DeleteFileW(ui_test::wide(default_path).c_str());
    p.pick_tab(2);
    ASSERT_EQ(p.text(IDC_SCRIPT_BOX), "bye");
    for (const auto& c : check_boxes)
        ASSERT_EQ(p.checked(c.id), stored_int(p.app(), c.key) != 0) << c.key;

    p.click(IDC_RESET);

    for (const auto& r : reset_covers) {
        const test_support::setting_record& d = test_support::default_of(r.key);
        if (r.is_text)
            EXPECT_EQ(stored_text(p.app(), r.key), d.text) << r.key;
        else
            EXPECT_EQ(stored_int(p.app(), r.key), d.number) << r.key;
    }
    EXPECT_EQ(stored_int(p.app(), "on_init"), 0);
    EXPECT_EQ(stored_int(p.app(), "on_quit"), 0);
    EXPECT_EQ(stored_int(p.app(), "show_error"), 0);
    EXPECT_EQ(stored_text(p.app(), "last_file_written"), last_written);

    for (const auto& c : check_boxes) {
        bool kept = c.id == IDC_ON_INIT || c.id == IDC_ON_QUIT;
        EXPECT_EQ(p.checked(c.id), kept ? false : default_int(c.key) != 0) << c.key;
    }
    EXPECT_EQ(p.text(IDC_PATH_BOX), default_path);
    EXPECT_EQ(p.text(IDC_SEPARATOR_BOX), "\r\n");
    EXPECT_EQ(p.text(IDC_TIMER_BOX), "1000");
    EXPECT_EQ(p.list_selection(IDC_ENCODING_LIST), 0);
    EXPECT_EQ(p.list_selection(IDC_WRITE_MODE_LIST), 0);
    // The selected tab stays; its box shows the default of its script.
    EXPECT_EQ(p.tab_selection(), 2);
    EXPECT_EQ(p.text(IDC_SCRIPT_BOX), default_quit);
    // Reset itself writes nothing, under either path.
    EXPECT_FALSE(file_exists(default_path));
    EXPECT_FALSE(file_exists(p.out));
}

// The timer's check box, its interval box and Reset each restart the timer from the settings as
// they now are: on, it writes at once and then on every tick; off, it stays quiet.
TEST(prefs_page, timer_follows_its_check_box_its_interval_and_reset)
{
    page p;
    ASSERT_TRUE(p.loaded());
    p.set("plugin_on", 1);
    p.set("smart_timer", 0);
    p.set("write_timer", 100);
    p.open();
    const std::wstring out = ui_test::wide(p.out);
    auto written_within = [&](std::uint32_t ms) {
        DeleteFileW(out.c_str());
        p.app().advance(ms);
        return file_exists(p.out);
    };

    DeleteFileW(out.c_str());
    p.click(IDC_TIMER_SETTING);
    EXPECT_TRUE(file_exists(p.out)) << "checking the box writes at once";
    EXPECT_TRUE(written_within(500)) << "and the timer ticks every 100 ms";

    p.click(IDC_TIMER_SETTING);
    EXPECT_FALSE(written_within(500)) << "unchecked: stopped";

    p.click(IDC_TIMER_SETTING);
    DeleteFileW(out.c_str());
    p.set_box_text(IDC_TIMER_BOX, "60000");
    EXPECT_TRUE(file_exists(p.out)) << "a new interval writes at once";
    EXPECT_FALSE(written_within(500)) << "and the timer runs at the new interval";
    p.set_box_text(IDC_TIMER_BOX, "100");
    EXPECT_TRUE(written_within(500));

    // Reset also turns writing off; back on, a timer left running would write the default file.
    p.click(IDC_RESET);
    p.click(IDC_PLUGIN_ON);
    DeleteFileW(ui_test::wide(default_path).c_str());
    EXPECT_FALSE(written_within(500)) << "Reset turns the timer off";
    EXPECT_FALSE(file_exists(default_path));
    DeleteFileW(ui_test::wide(default_path).c_str());
}

TEST(prefs_page, open_file_opens_the_file_last_written)
{
    page p;
    ASSERT_TRUE(p.loaded());
    p.open();
    int before = utf8api_shell_calls();
    p.click(IDC_OPEN_FILE);
    EXPECT_EQ(utf8api_shell_calls(), before + 1);
    EXPECT_EQ(std::string(utf8api_last_shell_file()), p.out) << "before any write: the configured file";

    p.click(IDC_WRITE_NOW);
    ASSERT_TRUE(file_exists(p.out));
    p.set_box_text(IDC_PATH_BOX, "C:\\elsewhere.txt");
    p.click(IDC_OPEN_FILE);
    EXPECT_EQ(std::string(utf8api_last_shell_file()), p.out) << "after a write: that file, not the box";
}

TEST(prefs_page, browse_stores_the_chosen_path_and_cancel_keeps_the_old_one)
{
    page p;
    ASSERT_TRUE(p.loaded());
    p.open();

    utf8api_stub_file_dialog(2, nullptr);
    int before = utf8api_file_dialog_calls();
    p.click(IDC_BROWSE);
    EXPECT_EQ(utf8api_file_dialog_calls(), before + 1);
    EXPECT_EQ(std::string(utf8api_last_file_dialog(0)), "Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
    EXPECT_EQ(std::string(utf8api_last_file_dialog(1)), "txt");
    EXPECT_EQ(std::string(utf8api_last_file_dialog(2)), "Choose output file");
    EXPECT_EQ(std::string(utf8api_last_file_dialog(3)), p.out);
    EXPECT_EQ(stored_text(p.app(), "file_name"), p.out);
    EXPECT_EQ(p.text(IDC_PATH_BOX), p.out);

    const std::string chosen = "C:\\chosen \xc3\xa9.txt";
    utf8api_stub_file_dialog(1, chosen.c_str());
    p.click(IDC_BROWSE);
    EXPECT_EQ(stored_text(p.app(), "file_name"), chosen);
    EXPECT_EQ(p.text(IDC_PATH_BOX), chosen);
    utf8api_stub_file_dialog(2, nullptr);
}

TEST(prefs_page, clear_file_empties_the_file_even_in_append_mode)
{
    struct {
        std::int32_t format;
        std::vector<std::uint8_t> left;
    } const cases[] = {{0, {}}, {1, {0xEF, 0xBB, 0xBF}}, {2, {0xFF, 0xFE}}};
    for (const auto& c : cases) {
        page p;
        ASSERT_TRUE(p.loaded());
        p.set("append_text", 1);
        p.set("file_format", c.format);
        p.open();
        p.click(IDC_WRITE_NOW);
        p.click(IDC_WRITE_NOW);
        ASSERT_GT(file_bytes(p.out).size(), c.left.size() + 8) << c.format;
        p.click(IDC_CLEAR_FILE);
        EXPECT_EQ(file_bytes(p.out), c.left) << c.format;
        // The next write starts the file afresh: nothing before it to separate from.
        p.click(IDC_WRITE_NOW);
        if (c.format == 0) {
            EXPECT_EQ(file_bytes(p.out), bytes_of("idle"));
        }
    }
}

TEST(prefs_page, page_writes_ignore_the_main_switch)
{
    struct {
        const char* action;
        void (*run)(page&);
    } const cases[] = {
        {"Write file now", [](page& p) { p.click(IDC_WRITE_NOW); }},
        {"Clear file", [](page& p) { p.click(IDC_CLEAR_FILE); }},
        {"dummy titleformatting box", [](page& p) { p.click(IDC_USE_TITLEFORMAT); }},
        {"script edit", [](page& p) { p.type(IDC_SCRIPT_BOX, "x"); }},
    };
    for (const auto& c : cases) {
        page p;
        ASSERT_TRUE(p.loaded());
        p.set("plugin_on", 0);
        p.open();
        ASSERT_FALSE(file_exists(p.out)) << c.action;
        c.run(p);
        EXPECT_TRUE(file_exists(p.out)) << c.action;
    }
}

TEST(prefs_page, script_edits_write_only_when_asked_and_only_changes)
{
    page p;
    ASSERT_TRUE(p.loaded());
    p.set("write_on_string_change", 0);
    p.open();
    p.pick_tab(1);
    p.paste_over(IDC_SCRIPT_BOX, "quiet");
    EXPECT_FALSE(file_exists(p.out));
    EXPECT_EQ(stored_text(p.app(), "stopped_string"), "quiet");

    p.click(IDC_WRITE_ON_STRING_CHANGE);
    p.type(IDC_SCRIPT_BOX, "!");
    EXPECT_EQ(file_bytes(p.out), bytes_of("quiet!"));
    // An edit that leaves the output as it was written writes nothing: script edits go through
    // the change check (the host is stopped, so the playing script does not reach the file).
    DeleteFileW(ui_test::wide(p.out).c_str());
    p.pick_tab(0);
    p.type(IDC_SCRIPT_BOX, "y");
    EXPECT_FALSE(file_exists(p.out));
}

} // namespace

// A damaged or hand-made profile may hold a script of one very long line, or of many. The page
// opens on it with the box laying each line out once, not wrapping it (which costs the window
// thread time that grows with the square of a line's length), and the box still shows and edits
// the text exactly, however long.
TEST(prefs_page, long_scripts_are_shown_and_edited_exactly)
{
    struct shape {
        const char* name;
        std::size_t lines_of_80;
        const char* line_end; // two bytes
        LRESULT lines_shown;
    };
    const shape shapes[] = {
        {"one line of 128 KB", 1639, "  ", 1},
        {"1 MB in lines of 80 bytes", 13108, "\r\n", 13108},
    };
    for (const shape& s : shapes) {
        SCOPED_TRACE(s.name);
        std::string script;
        for (std::size_t i = 0; i < s.lines_of_80; ++i) {
            std::string line = "%artist% - %title% [%album%] caf\xc3\xa9 " + std::to_string(i);
            line.resize(78, '.');
            script += (i > 0 ? s.line_end : "") + line;
        }
        page p;
        ASSERT_TRUE(p.loaded());
        p.set("format_string_new", script);
        LARGE_INTEGER frequency, start, end;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        p.open();
        QueryPerformanceCounter(&end);
        std::printf("[ figures  ] page opened on %s in %.3f s\n", s.name,
                    static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart));

        HWND box = p.item(IDC_SCRIPT_BOX);
        EXPECT_EQ(SendMessageW(box, EM_GETLINECOUNT, 0, 0), s.lines_shown);
        std::string shown = p.text(IDC_SCRIPT_BOX);
        EXPECT_TRUE(shown == script) << shown.size() << " bytes shown";
        LRESULT length = GetWindowTextLengthW(box);
        SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(length), length);
        p.type(IDC_SCRIPT_BOX, "!");
        SendMessageW(box, EM_SETSEL, 0, 0);
        p.type(IDC_SCRIPT_BOX, "^");
        std::string stored = stored_text(p.app(), "format_string_new");
        EXPECT_TRUE(stored == "^" + script + "!") << stored.size() << " bytes stored";
    }
}

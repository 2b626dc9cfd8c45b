// The page of the extra output files in the real DLL, driven through its controls in the test
// host: the list and its buttons, the chosen output's fields stored as they change, the presets,
// and its buttons writing the chosen output alone.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ui/resource.h"
#include "ui_fixture.h"
#include "utf8api/utf8api_options.h"

namespace {

using ui_test::bytes_of;
using ui_test::file_bytes;
using ui_test::stored_int;
using ui_test::stored_text;

struct outputs_page : ui_test::session {
    outputs_page() : main_file(ui_test::output_path("outputs-page-main.txt"))
    {
        utf8api_stub_shell(1);
        set("file_name", main_file);
        set("use_titleformat", 0);
        set("stopped_string", std::string("idle"));
    }
    int list_count() const { return static_cast<int>(SendMessageW(item(IDC_OUTPUT_LIST), LB_GETCOUNT, 0, 0)); }
    int chosen() const { return static_cast<int>(SendMessageW(item(IDC_OUTPUT_LIST), LB_GETCURSEL, 0, 0)); }
    std::string entry(int index) const
    {
        wchar_t text[512] = {};
        SendMessageW(item(IDC_OUTPUT_LIST), LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
        return ui_test::utf8(text);
    }
    // As a click on a list entry tells the page.
    void pick(int index)
    {
        SendMessageW(item(IDC_OUTPUT_LIST), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageW(page(), WM_COMMAND, MAKEWPARAM(IDC_OUTPUT_LIST, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(item(IDC_OUTPUT_LIST)));
    }
    void pick_script_tab(int index) { pick_tab(index, IDC_OUTPUT_TABS); }
    bool enabled(int id) const { return IsWindowEnabled(item(id)) != FALSE; }
    std::string main_file;
};

TEST(outputs_page, sits_under_the_main_page_and_starts_with_no_output)
{
    outputs_page p;
    ASSERT_TRUE(p.loaded());
    p.app().start();
    tessaphon::prefs_page* main_page = p.app().components().prefs_page();
    ASSERT_NE(main_page, nullptr);
    EXPECT_STREQ(main_page->page_name(), "Scribbet") << "the main page stays the first the host finds";
    ASSERT_NE(p.open("More files"), nullptr);
    tessaphon::prefs_page* ours = nullptr;
    for (tessaphon::prefs_page* page : p.app().components().prefs_pages())
        if (std::string(page->page_name()) == "More files")
            ours = page;
    ASSERT_NE(ours, nullptr);
    EXPECT_STREQ(ours->parent_page_name(), "Scribbet");
    EXPECT_EQ(p.list_count(), 0);
    for (int id : {IDC_OUTPUT_PATH, IDC_OUTPUT_WRITE_NOW, IDC_OUTPUT_REMOVE, IDC_OUTPUT_DUPLICATE})
        EXPECT_FALSE(p.enabled(id)) << id;
    EXPECT_TRUE(p.enabled(IDC_OUTPUT_ADD));
    // Nothing is stored for outputs that do not exist: the block is the block of old.
    EXPECT_EQ(stored_text(p.app(), "output2_file_name"), "<missing>");
    EXPECT_EQ(stored_int(p.app(), "output2_on"), INT32_MIN);
}

// Every field of the chosen output is stored as it changes, under that output's keys.
TEST(outputs_page, add_then_each_field_is_stored)
{
    outputs_page p;
    ASSERT_TRUE(p.loaded());
    ASSERT_NE(p.open("More files"), nullptr);
    p.click(IDC_OUTPUT_ADD);
    ASSERT_EQ(p.list_count(), 1);
    EXPECT_EQ(p.chosen(), 0);
    const std::string beside = p.main_file.substr(0, p.main_file.size() - 4) + "-2.txt";
    EXPECT_EQ(p.entry(0), "2: " + beside);
    EXPECT_EQ(stored_text(p.app(), "output2_file_name"), beside);
    EXPECT_EQ(p.text(IDC_OUTPUT_PATH), beside);
    EXPECT_TRUE(p.checked(IDC_OUTPUT_ON));

    p.set_box_text(IDC_OUTPUT_PATH, "c:\\stream\\title.txt");
    EXPECT_EQ(stored_text(p.app(), "output2_file_name"), "c:\\stream\\title.txt");
    EXPECT_EQ(p.entry(0), "2: c:\\stream\\title.txt");
    p.paste_over(IDC_OUTPUT_SEPARATOR, " | ");
    EXPECT_EQ(stored_text(p.app(), "output2_app_sep"), " | ");
    p.choose(IDC_OUTPUT_ENCODING, 2);
    EXPECT_EQ(stored_int(p.app(), "output2_file_format"), 2);
    p.choose(IDC_OUTPUT_MODE, 1);
    EXPECT_EQ(stored_int(p.app(), "output2_append_text"), 1);
    p.click(IDC_OUTPUT_REPLACE);
    EXPECT_EQ(stored_int(p.app(), "output2_replace_in_one_step"), 0);
    p.click(IDC_OUTPUT_TITLEFORMAT);
    EXPECT_EQ(stored_int(p.app(), "output2_use_titleformat"), 0);
    p.click(IDC_OUTPUT_ON);
    EXPECT_EQ(stored_int(p.app(), "output2_on"), 0);
    EXPECT_EQ(p.entry(0), "2: c:\\stream\\title.txt  (off)");

    const char* keys[] = {"output2_format_string_new", "output2_stopped_string", "output2_quit_string"};
    for (int tab = 0; tab < 3; ++tab) {
        p.pick_script_tab(tab);
        p.paste_over(IDC_OUTPUT_SCRIPT, std::string("script ") + char('0' + tab) + " \xC3\xA9");
    }
    for (int tab = 0; tab < 3; ++tab)
        EXPECT_EQ(stored_text(p.app(), keys[tab]), std::string("script ") + char('0' + tab) + " \xC3\xA9");
    p.pick_script_tab(0);
    EXPECT_EQ(p.text(IDC_OUTPUT_SCRIPT), "script 0 \xC3\xA9");
    // The main file's settings are not touched.
    EXPECT_EQ(stored_text(p.app(), "file_name"), p.main_file);
    EXPECT_EQ(stored_int(p.app(), "file_format"), 0);
}

TEST(outputs_page, duplicate_and_remove_keep_each_outputs_settings)
{
    outputs_page p;
    ASSERT_TRUE(p.loaded());
    ASSERT_NE(p.open("More files"), nullptr);
    p.click(IDC_OUTPUT_ADD);
    p.set_box_text(IDC_OUTPUT_PATH, "a.txt");
    p.choose(IDC_OUTPUT_ENCODING, 2);
    p.click(IDC_OUTPUT_ADD);
    p.set_box_text(IDC_OUTPUT_PATH, "b.txt");
    p.pick(0);
    EXPECT_EQ(p.text(IDC_OUTPUT_PATH), "a.txt");
    p.click(IDC_OUTPUT_DUPLICATE);
    ASSERT_EQ(p.list_count(), 3);
    EXPECT_EQ(p.chosen(), 1) << "the copy comes right after its original, chosen";
    EXPECT_EQ(stored_text(p.app(), "output3_file_name"), "a.txt");
    EXPECT_EQ(stored_int(p.app(), "output3_file_format"), 2);
    EXPECT_EQ(stored_text(p.app(), "output4_file_name"), "b.txt");

    p.pick(0);
    p.click(IDC_OUTPUT_REMOVE);
    ASSERT_EQ(p.list_count(), 2);
    EXPECT_EQ(p.chosen(), 0);
    EXPECT_EQ(p.entry(1), "3: b.txt");
    EXPECT_EQ(stored_text(p.app(), "output3_file_name"), "b.txt");
    EXPECT_EQ(stored_text(p.app(), "output4_file_name"), "<missing>") << "no fourth output is stored any more";
    p.click(IDC_OUTPUT_REMOVE);
    p.click(IDC_OUTPUT_REMOVE);
    EXPECT_EQ(p.list_count(), 0);
    EXPECT_FALSE(p.enabled(IDC_OUTPUT_REMOVE));

    for (int i = 0; i < 8; ++i)
        p.click(IDC_OUTPUT_ADD);
    EXPECT_EQ(p.list_count(), 8);
    EXPECT_FALSE(p.enabled(IDC_OUTPUT_ADD));
    EXPECT_FALSE(p.enabled(IDC_OUTPUT_DUPLICATE));
    EXPECT_FALSE(p.enabled(IDC_PRESET_LOG));
}

TEST(outputs_page, presets_start_a_new_output)
{
    outputs_page p;
    ASSERT_TRUE(p.loaded());
    ASSERT_NE(p.open("More files"), nullptr);
    p.click(IDC_PRESET_OVERLAY);
    p.click(IDC_PRESET_WIDGET);
    p.click(IDC_PRESET_LOG);
    ASSERT_EQ(p.list_count(), 3);
    EXPECT_EQ(stored_int(p.app(), "output2_file_format"), 3);
    EXPECT_EQ(stored_int(p.app(), "output2_append_text"), 0);
    EXPECT_EQ(stored_int(p.app(), "output2_replace_in_one_step"), 1);
    EXPECT_EQ(stored_int(p.app(), "output3_file_format"), 2);
    EXPECT_EQ(stored_int(p.app(), "output4_file_format"), 1);
    EXPECT_EQ(stored_int(p.app(), "output4_append_text"), 1);
    EXPECT_EQ(stored_text(p.app(), "output4_format_string_new"), "%artist% - %title%");
    EXPECT_EQ(stored_text(p.app(), "output4_app_sep"), "\r\n");
    EXPECT_EQ(p.text(IDC_OUTPUT_ENCODING), "Unicode (UTF-8)") << "the log is the one chosen";
}

// The buttons write the chosen output alone, with the main switch and its own switch off.
TEST(outputs_page, write_now_and_clear_file_act_on_the_chosen_output)
{
    outputs_page p;
    const std::string second = ui_test::output_path("outputs-page-second.txt");
    const std::string third = ui_test::output_path("outputs-page-third.txt");
    p.set("output2_file_name", second);
    p.set("output2_use_titleformat", 0);
    p.set("output2_stopped_string", std::string("second idle"));
    p.set("output2_on", 0);
    p.set("output3_file_name", third);
    ASSERT_TRUE(p.loaded());
    ASSERT_NE(p.open("More files"), nullptr);
    EXPECT_EQ(p.list_count(), 2);
    EXPECT_EQ(p.entry(0), "2: " + second + "  (off)");

    p.click(IDC_OUTPUT_WRITE_NOW);
    EXPECT_EQ(file_bytes(second), bytes_of("second idle"));
    EXPECT_FALSE(ui_test::file_exists(third));
    EXPECT_FALSE(ui_test::file_exists(p.main_file));
    EXPECT_EQ(stored_text(p.app(), "output2_last_file_written"), second);

    p.choose(IDC_OUTPUT_MODE, 1);
    p.click(IDC_OUTPUT_CLEAR_FILE);
    EXPECT_EQ(file_bytes(second), bytes_of(""));
    p.click(IDC_OUTPUT_OPEN_FILE); // the shell is a stand-in: nothing opens
}

// A stored encoding or mode the page has no entry for is stored as the first, as on the main page.
TEST(outputs_page, values_out_of_range_are_repaired_when_the_page_opens)
{
    outputs_page p;
    p.set("output2_file_format", 7);
    p.set("output2_append_text", -1);
    ASSERT_TRUE(p.loaded());
    ASSERT_NE(p.open("More files"), nullptr);
    EXPECT_EQ(stored_int(p.app(), "output2_file_format"), 0);
    EXPECT_EQ(stored_int(p.app(), "output2_append_text"), 0);
    EXPECT_EQ(p.text(IDC_OUTPUT_ENCODING), "ANSI");
}

} // namespace

// The page of the cover image output in the real DLL, driven through its controls in the test
// host: under the main page, every field stored as it changes, and the switch showing the
// placeholder at once.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ui/resource.h"
#include "ui_fixture.h"

namespace {

using ui_test::file_bytes;
using ui_test::stored_int;
using ui_test::stored_text;

TEST(cover_page, sits_under_the_main_page_and_stores_each_field_at_once)
{
    ui_test::session p;
    ASSERT_TRUE(p.loaded());
    const std::string cover = ui_test::output_path("cover-page.jpg");
    p.set("plugin_on", 1);
    ASSERT_NE(p.open("Cover image"), nullptr);
    tessaphon::prefs_page* ours = nullptr;
    for (tessaphon::prefs_page* page : p.app().components().prefs_pages())
        if (std::string(page->page_name()) == "Cover image")
            ours = page;
    ASSERT_NE(ours, nullptr);
    EXPECT_STREQ(ours->parent_page_name(), "Scribbet");
    EXPECT_STREQ(p.app().components().prefs_page()->page_name(), "Scribbet") << "the main page stays the first";

    // The defaults.
    EXPECT_FALSE(p.checked(IDC_COVER_ON));
    EXPECT_EQ(p.text(IDC_COVER_FILE), "c:\\nowplaying-cover.jpg");
    EXPECT_EQ(p.text(IDC_COVER_NAMES), "cover;folder;front;albumart");
    EXPECT_EQ(p.text(IDC_COVER_PLACEHOLDER), "");

    p.set_box_text(IDC_COVER_FILE, cover);
    EXPECT_EQ(stored_text(p.app(), "cover_file"), cover);
    p.paste_over(IDC_COVER_NAMES, "front; Scan \xC3\xA9");
    EXPECT_EQ(stored_text(p.app(), "cover_names"), "front; Scan \xC3\xA9");
    p.set_box_text(IDC_COVER_PLACEHOLDER, "c:\\stream\\blank.png");
    EXPECT_EQ(stored_text(p.app(), "cover_placeholder"), "c:\\stream\\blank.png");
    p.set_box_text(IDC_COVER_PLACEHOLDER, "");
    EXPECT_EQ(stored_text(p.app(), "cover_placeholder"), "");
    EXPECT_TRUE(file_bytes(cover).empty()) << "nothing is written while the output is off";

    // Nothing plays: ticking the switch puts the placeholder in place at once.
    p.click(IDC_COVER_ON);
    EXPECT_EQ(stored_int(p.app(), "cover_on"), 1);
    const auto written = file_bytes(cover);
    ASSERT_EQ(written.size(), 73u);
    EXPECT_EQ(std::string(written.begin() + 1, written.begin() + 4), "PNG");
    p.click(IDC_COVER_ON);
    EXPECT_EQ(stored_int(p.app(), "cover_on"), 0);
}

} // namespace

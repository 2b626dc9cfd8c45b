#include "settings/component_settings.h"
#include "settings/setting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scribbet {
namespace {

// Records whatever one setting hands to its sink, write by write.
class recording_sink final : public byte_sink {
public:
    std::uint32_t write(const void* bytes, std::uint32_t count) override
    {
        writes.emplace_back(static_cast<const char*>(bytes), count);
        return count;
    }
    std::vector<std::string> writes;
};

class counting_watcher final : public setting_watcher {
public:
    void on_setting_changed(const char* key, setting& changed) override
    {
        keys.emplace_back(key);
        last = &changed;
    }
    std::vector<std::string> keys;
    setting* last = nullptr;
};

TEST(setting_int, read_value_takes_exactly_four_little_endian_bytes)
{
    struct row {
        std::string bytes;
        std::int32_t value;
    };
    const row rows[] = {
        {std::string("\x01\x00\x00", 3), 7},
        {std::string("\x01\x00\x00\x00\x00", 5), 7},
        {"", 7},
        {std::string("\x01\x00\x00\x00", 4), 1},
        {"\x78\x56\x34\x12", 0x12345678},
        {"\xFF\xFF\xFF\xFF", -1},
        {std::string("\x00\x00\x00\x80", 4), INT32_MIN},
    };
    for (const row& r : rows) {
        setting_int value{"test_int", 7};
        counting_watcher watcher;
        value.add_watcher(watcher);
        value.read_value(r.bytes.data(), static_cast<std::uint32_t>(r.bytes.size()));
        EXPECT_EQ(value.get(), r.value) << testing::PrintToString(r.bytes);
        // Only an applied value tells the watchers.
        EXPECT_EQ(watcher.keys.size(), r.bytes.size() == 4 ? 1u : 0u) << testing::PrintToString(r.bytes);
    }
}

TEST(setting_int, write_reset_and_set)
{
    setting_int value{"test_int", 1000};
    value.set_value(-2);
    EXPECT_EQ(value.get(), -2);
    EXPECT_TRUE(static_cast<bool>(value));
    recording_sink sink;
    value.write_value(sink);
    ASSERT_EQ(sink.writes.size(), 1u);
    EXPECT_EQ(sink.writes[0], "\xFE\xFF\xFF\xFF");
    value.reset();
    EXPECT_EQ(value.get(), 1000);
    value.set_value(0);
    EXPECT_FALSE(static_cast<bool>(value));
}

TEST(setting_text, read_value_ends_at_zero_or_count)
{
    setting_text text{"test_text", "default"};
    text.read_value("ab\0c", 4);
    EXPECT_STREQ(text.get(), "ab");
    text.read_value("xyz", 2);
    EXPECT_STREQ(text.get(), "xy");
    text.read_value("xyz", 0);
    EXPECT_FALSE(text.has_value());
    EXPECT_STREQ(text.get(), "");
    text.read_value(nullptr, 5);
    EXPECT_STREQ(text.get(), "");
}

TEST(setting_text, write_value_hands_over_text_without_zero)
{
    setting_text text{"test_text", "\r\n"};
    recording_sink sink;
    text.write_value(sink);
    text.set_value("");
    text.write_value(sink);
    EXPECT_EQ(sink.writes, (std::vector<std::string>{"\r\n", ""}));
}

TEST(setting_text, value_and_default_are_separate_copies)
{
    setting_text text{"test_text", "default"};
    EXPECT_STREQ(text.set_value("changed"), "changed");
    EXPECT_STREQ(text.default_text(), "default");
    text.reset();
    EXPECT_STREQ(text.get(), "default");
    // Its own value as the new text.
    EXPECT_STREQ(text.set_value(text.get() + 3), "ault");
    EXPECT_STREQ(text.set_value(""), "");
    EXPECT_FALSE(text.has_value());
}

TEST(setting_text, reset_to_empty_default_leaves_value_absent)
{
    setting_text& path = settings::last_file_written;
    path.set_value("c:\\somewhere.txt");
    path.reset();
    EXPECT_FALSE(path.has_value());
    EXPECT_STREQ(path.get(), "");
    EXPECT_STREQ(path.default_text(), "");
    path.set_value("again");
    path.reset();
    EXPECT_FALSE(path.has_value());
}

TEST(setting, every_change_notifies_each_watcher_once)
{
    setting_text text{"watched", "d"};
    counting_watcher first, second;
    text.add_watcher(first);
    text.add_watcher(second);
    text.add_watcher(first); // already linked: no second entry, no ring
    text.set_value("a");
    text.read_value("b", 1);
    text.read_value("", 0);
    text.reset();
    EXPECT_EQ(first.keys, (std::vector<std::string>(4, "watched")));
    EXPECT_EQ(second.keys.size(), 4u);
    EXPECT_EQ(first.last, &text);
}

TEST(setting, registry_links_newest_first_and_unlinks_on_destruction)
{
    setting* before = settings_registry();
    {
        setting_int older{"older", 0};
        setting_text newer{"newer", ""};
        EXPECT_EQ(settings_registry(), &newer);
        EXPECT_EQ(newer.next(), &older);
        EXPECT_EQ(older.next(), before);
    }
    EXPECT_EQ(settings_registry(), before);

    setting_int unnamed{nullptr, 0};
    EXPECT_STREQ(unnamed.key(), "");
    setting_text no_default{"no_default", nullptr};
    EXPECT_STREQ(no_default.get(), "");
    EXPECT_STREQ(no_default.default_text(), "");
}

} // namespace
} // namespace scribbet

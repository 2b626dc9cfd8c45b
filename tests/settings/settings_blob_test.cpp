#include "settings/component_settings.h"
#include "settings/setting.h"
#include "settings/settings_blob.h"

#include "default_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace scribbet {
namespace {

class recording_writer final : public tessaphon::settings_writer {
public:
    std::uint32_t write(const void* bytes, std::uint32_t count) override
    {
        writes.emplace_back(static_cast<const char*>(bytes), count);
        return count;
    }
    std::string block() const
    {
        std::string all;
        for (const std::string& w : writes)
            all += w;
        return all;
    }
    std::vector<std::string> writes;
};

std::string le32(std::int32_t value)
{
    auto bits = static_cast<std::uint32_t>(value);
    const char bytes[4] = {static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16),
                           static_cast<char>(bits >> 24)};
    return std::string(bytes, 4);
}

std::string record(const std::string& key, const std::string& data)
{
    return le32(static_cast<std::int32_t>(key.size())) + key + le32(static_cast<std::int32_t>(data.size())) + data;
}

std::string saved_block()
{
    recording_writer writer;
    save_settings(writer);
    return writer.block();
}

// Loads from a heap copy of exactly these bytes, so that the sanitizer sees any read past them.
void load(const std::string& block)
{
    auto copy = std::make_unique<char[]>(block.size() + 1);
    std::memcpy(copy.get(), block.data(), block.size());
    load_settings(copy.get(), static_cast<std::int32_t>(block.size()));
}

// The whole block at the defaults, record by record in save order.
std::string default_block()
{
    return test_support::encode_block(test_support::default_settings());
}

// Offsets at which the records of a well-formed block start, and its end.
std::vector<std::size_t> record_starts(const std::string& block)
{
    std::vector<std::size_t> starts{0};
    for (std::size_t p = 0; p < block.size();) {
        std::uint32_t n, d;
        std::memcpy(&n, block.data() + p, 4);
        std::memcpy(&d, block.data() + p + 4 + n, 4);
        p += 8 + n + d;
        starts.push_back(p);
    }
    return starts;
}

class settings_blob : public testing::Test {
protected:
    void SetUp() override { reset_settings(); }
    void TearDown() override { reset_settings(); }
};

TEST_F(settings_blob, default_block_is_byte_exact)
{
    std::string block = saved_block();
    EXPECT_EQ(block, default_block());
    EXPECT_NE(block.find(std::string("\x09\0\0\0write_txt\x04\0\0\0\x01\0\0\0", 21)), std::string::npos);
    EXPECT_NE(block.find(std::string("\x0B\0\0\0write_timer\x04\0\0\0\xE8\x03\0\0", 23)), std::string::npos);
    EXPECT_NE(block.find(std::string("\x07\0\0\0app_sep\x02\0\0\0\r\n", 17)), std::string::npos);
}

#ifdef SCRIBBET_SOURCE_DIR
// The fuzzer's seed of a default block (written by fuzz/make_seeds.py) is the block the component
// saves, so a setting added, renamed or moved on either side fails here.
TEST_F(settings_blob, the_fuzzers_default_seed_is_the_saved_block)
{
    std::ifstream seed(SCRIBBET_SOURCE_DIR "/fuzz/corpus/fuzz_settings_blob/defaults", std::ios::binary);
    ASSERT_TRUE(seed);
    std::string bytes((std::istreambuf_iterator<char>(seed)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, saved_block());
}
#endif

TEST_F(settings_blob, save_hands_each_field_over_separately)
{
    recording_writer writer;
    save_settings(writer);
    const std::vector<std::string>& w = writer.writes;
    // An empty value gets its length and no data write; every other setting gets four writes.
    std::size_t writes = 0;
    for (const test_support::setting_record& r : test_support::default_settings())
        writes += r.is_text && r.text.empty() ? 3 : 4;
    ASSERT_EQ(w.size(), writes);
    EXPECT_EQ(std::vector<std::string>(w.begin(), w.begin() + 4),
              (std::vector<std::string>{le32(17), "last_file_written", le32(0), le32(11)}));
    // The 26 published settings end with write_txt; the one-step replace was the first added after them.
    auto at = std::find(w.begin(), w.end(), "write_txt");
    ASSERT_GE(w.end() - at, 7);
    EXPECT_EQ(std::vector<std::string>(at - 1, at + 7),
              (std::vector<std::string>{le32(9), "write_txt", le32(4), le32(1), le32(19), "replace_in_one_step",
                                        le32(4), le32(0)}));
}

TEST_F(settings_blob, empty_key_is_saved_with_zero_length_and_ends_a_load)
{
    setting_int unnamed{"", 5};
    recording_writer writer;
    save_settings(writer);
    // The key write is made even with nothing in it.
    EXPECT_EQ(std::vector<std::string>(writer.writes.begin(), writer.writes.begin() + 4),
              (std::vector<std::string>{le32(0), "", le32(4), le32(5)}));
    std::string block = writer.block();

    settings::plugin_on.set_value(1);
    load(block);
    EXPECT_EQ(settings::plugin_on.get(), 1) << "records after the empty key were applied";
}

TEST_F(settings_blob, save_then_load_restores_every_value)
{
    std::int32_t n = 0;
    for (setting* s = settings_registry(); s != nullptr; s = s->next(), ++n) {
        if (auto* i = dynamic_cast<setting_int*>(s))
            i->set_value(i->default_value() + 100 + n);
        else if (auto* t = dynamic_cast<setting_text*>(s))
            t->set_value((std::string("value \xC3\xA9 ") + s->key()).c_str());
    }
    std::string changed = saved_block();
    reset_settings();
    ASSERT_EQ(saved_block(), default_block());
    load(changed);
    EXPECT_EQ(saved_block(), changed);
    EXPECT_EQ(settings::write_timer.get(), 1000 + 100 + 20);
    EXPECT_STREQ(settings::file_name.get(), "value \xC3\xA9 file_name");
}

// A block saved before the one-step replace existed ends with write_txt: loading it changes
// everything it names and leaves the newer setting off.
TEST_F(settings_blob, block_without_the_newest_setting_loads_as_before)
{
    std::string old_block = default_block();
    old_block.resize(old_block.find(record("replace_in_one_step", le32(0))));
    old_block.replace(old_block.size() - 4, 4, le32(0)); // write_txt off
    load(old_block);
    EXPECT_EQ(settings::write_txt.get(), 0);
    EXPECT_EQ(settings::replace_in_one_step.get(), 0);

    settings::replace_in_one_step.set_value(1);
    load(record("replace_in_one_step", le32(0)) + record("plugin_on", le32(1)));
    EXPECT_EQ(settings::replace_in_one_step.get(), 0);
    EXPECT_EQ(settings::plugin_on.get(), 1);
    settings::replace_in_one_step.set_value(1);
    reset_settings();
    EXPECT_EQ(settings::replace_in_one_step.get(), 0);
}

TEST_F(settings_blob, load_stops_at_damaged_records)
{
    const std::string plugin_on_1 = record("plugin_on", le32(1));
    const std::string timer_5 = record("write_timer", le32(5));
    struct row {
        const char* what;
        std::string block;
        std::int32_t plugin_on;
        std::int32_t write_timer;
        const char* file_name;
    };
    const row rows[] = {
        {"empty block", "", 0, 1000, "c:\\nowplaying.txt"},
        {"1 byte", std::string(1, '\x01'), 0, 1000, "c:\\nowplaying.txt"},
        {"3 bytes", std::string("\x09\0\0", 3), 0, 1000, "c:\\nowplaying.txt"},
        {"whole records", plugin_on_1 + timer_5, 1, 5, "c:\\nowplaying.txt"},
        {"key length 0", plugin_on_1 + le32(0) + timer_5, 1, 1000, "c:\\nowplaying.txt"},
        {"key length -1", plugin_on_1 + le32(-1) + timer_5, 1, 1000, "c:\\nowplaying.txt"},
        {"key length past the end", plugin_on_1 + le32(0x7FFFFFFF) + "write_timer", 1, 1000, "c:\\nowplaying.txt"},
        {"key length most negative", le32(INT32_MIN) + plugin_on_1, 0, 1000, "c:\\nowplaying.txt"},
        {"key without data length", plugin_on_1 + le32(11) + "write_timer" + "\x04", 1, 1000, "c:\\nowplaying.txt"},
        {"data length -1", plugin_on_1 + le32(11) + "write_timer" + le32(-1) + le32(5), 1, 1000, "c:\\nowplaying.txt"},
        {"data length past the end", le32(11) + "write_timer" + le32(0x7FFFFFFF) + le32(5) + plugin_on_1, 0, 1000,
         "c:\\nowplaying.txt"},
        {"last data 1 byte short", plugin_on_1 + timer_5.substr(0, timer_5.size() - 1), 1, 1000, "c:\\nowplaying.txt"},
        {"text emptied by D = 0", record("file_name", "") + plugin_on_1, 1, 1000, ""},
        {"integer D = 0 ignored", record("write_timer", "") + plugin_on_1, 1, 1000, "c:\\nowplaying.txt"},
        {"integer D = 3 and 5 ignored",
         record("write_timer", std::string("\x05\0\0", 3)) + record("write_timer", std::string("\x05\0\0\0\0", 5)) +
             plugin_on_1,
         1, 1000, "c:\\nowplaying.txt"},
        {"unknown and upper-case keys passed over",
         record("WRITE_TIMER", le32(5)) + record("nonsense", "x") + plugin_on_1, 1, 1000, "c:\\nowplaying.txt"},
        {"key ends at its zero", record(std::string("write_timer\0xy", 14), le32(5)), 0, 5, "c:\\nowplaying.txt"},
        {"later duplicate wins", plugin_on_1 + record("plugin_on", le32(0)) + record("plugin_on", le32(3)), 3, 1000,
         "c:\\nowplaying.txt"},
    };
    for (const row& r : rows) {
        reset_settings();
        load(r.block);
        EXPECT_EQ(settings::plugin_on.get(), r.plugin_on) << r.what;
        EXPECT_EQ(settings::write_timer.get(), r.write_timer) << r.what;
        EXPECT_STREQ(settings::file_name.get(), r.file_name) << r.what;
    }
}

TEST_F(settings_blob, load_ignores_negative_length_and_null_block)
{
    std::string block = record("plugin_on", le32(1));
    load_settings(block.data(), -static_cast<std::int32_t>(block.size()));
    load_settings(nullptr, 100);
    EXPECT_EQ(settings::plugin_on.get(), 0);
}

TEST_F(settings_blob, every_truncation_applies_whole_records_only)
{
    const std::string defaults = saved_block();
    for (setting* s = settings_registry(); s != nullptr; s = s->next()) {
        if (auto* i = dynamic_cast<setting_int*>(s))
            i->set_value(i->default_value() + 1);
        else if (auto* t = dynamic_cast<setting_text*>(s))
            t->set_value("changed");
    }
    const std::string full = saved_block();
    const std::vector<std::size_t> full_starts = record_starts(full), default_starts = record_starts(defaults);
    ASSERT_EQ(full_starts.size(), test_support::default_settings().size() + 1);

    for (std::size_t cut = 0; cut <= full.size(); ++cut) {
        reset_settings();
        load(full.substr(0, cut));
        std::size_t whole = 0;
        while (whole + 1 < full_starts.size() && full_starts[whole + 1] <= cut)
            ++whole;
        // The whole records read back changed, the rest as defaults.
        std::string expected = full.substr(0, full_starts[whole]) + defaults.substr(default_starts[whole]);
        ASSERT_EQ(saved_block(), expected) << "cut at " << cut;
    }
}

TEST_F(settings_blob, reset_returns_every_setting_to_its_default)
{
    settings::plugin_on.set_value(1);
    settings::show_error.set_value(0);
    settings::file_name.set_value("d:\\elsewhere.txt");
    settings::last_file_written.set_value("d:\\elsewhere.txt");
    reset_settings();
    EXPECT_EQ(settings::plugin_on.get(), 0);
    EXPECT_EQ(settings::show_error.get(), 1);
    EXPECT_STREQ(settings::file_name.get(), "c:\\nowplaying.txt");
    EXPECT_FALSE(settings::last_file_written.has_value());
    EXPECT_EQ(saved_block(), default_block());
}

} // namespace
} // namespace scribbet

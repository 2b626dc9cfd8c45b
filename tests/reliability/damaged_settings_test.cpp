// Settings blocks as a damaged or hostile profile hands them over: cut short, with garbage after
// the records, with lengths of 2^31-1, with hundreds of thousands of records or megabytes of text.
// Every load must end, keep what came before the damage, and leave the settings in a state that
// saves as a clean block again. The time and memory each load took are printed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "default_settings.h"
#include "process_figures.h"
#include "settings/component_settings.h"
#include "settings/settings_blob.h"
#include "tessaphon/settings_writer.h"

namespace st = scribbet::settings;

namespace {

std::string le32(std::int32_t v)
{
    auto u = static_cast<std::uint32_t>(v);
    const char b[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                       static_cast<char>(u >> 24)};
    return std::string(b, 4);
}

std::string record(const std::string& key, const std::string& data)
{
    return le32(static_cast<std::int32_t>(key.size())) + key + le32(static_cast<std::int32_t>(data.size())) + data;
}

class collecting_writer final : public tessaphon::settings_writer {
public:
    std::uint32_t write(const void* bytes, std::uint32_t count) override
    {
        block.append(static_cast<const char*>(bytes), count);
        return count;
    }
    std::string block;
};

std::string saved_block()
{
    collecting_writer writer;
    scribbet::save_settings(writer);
    return writer.block;
}

// Keys of a block read as the component reads it, up to the first damaged record.
std::vector<std::string> keys_of(const std::string& block)
{
    std::vector<std::string> keys;
    std::size_t p = 0;
    auto length_at = [&](std::size_t at) {
        std::int32_t v;
        std::memcpy(&v, block.data() + at, 4);
        return v;
    };
    while (block.size() - p >= 4) {
        std::int32_t n = length_at(p);
        if (n <= 0 || block.size() - p - 4 < static_cast<std::size_t>(n) + 4)
            break;
        std::string key = block.substr(p + 4, static_cast<std::size_t>(n));
        std::int32_t d = length_at(p + 4 + static_cast<std::size_t>(n));
        std::size_t data_at = p + 8 + static_cast<std::size_t>(n);
        if (d < 0 || block.size() - data_at < static_cast<std::size_t>(d))
            break;
        keys.push_back(key);
        p = data_at + static_cast<std::size_t>(d);
    }
    return keys;
}

void load_and_report(const char* what, const std::string& block)
{
    reliability::process_figures before = reliability::measure_process();
    auto start = std::chrono::steady_clock::now();
    scribbet::load_settings(block.data(), static_cast<std::int32_t>(block.size()));
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    reliability::process_figures after = reliability::measure_process();
    double mb = static_cast<double>(block.size()) / (1024.0 * 1024.0);
    std::printf("[ figures  ] load %-40s %9.2f MB %9.2f ms  resident %+8.1f MB  peak %7.1f MB\n", what, mb, ms,
                (static_cast<double>(after.resident_bytes) - static_cast<double>(before.resident_bytes)) / 1048576.0,
                static_cast<double>(after.peak_resident_bytes) / 1048576.0);
}

// The settings saved as a block must read back record for record: all of them first, in the
// registry's order, none damaged; after them only records kept whole from the damaged block (a
// damaged key reads as a newer build's), no more than a newer build could have.
void expect_clean_save()
{
    std::string block = saved_block();
    std::vector<std::string> keys = keys_of(block);
    const std::size_t known = test_support::default_settings().size();
    ASSERT_GE(keys.size(), known);
    std::size_t i = 0;
    for (scribbet::setting* s = scribbet::settings_registry(); s != nullptr; s = s->next(), ++i)
        EXPECT_EQ(keys[i], s->key());
    EXPECT_EQ(i, known);
    EXPECT_LE(keys.size(), known + 128u);
}

class settings_blob_damage : public testing::Test {
protected:
    void SetUp() override { scribbet::reset_settings(); }
    void TearDown() override { scribbet::reset_settings(); }
};

TEST_F(settings_blob_damage, huge_lengths_stop_the_load_without_reading_or_allocating_them)
{
    const std::string before = record("plugin_on", le32(1)) + record("write_timer", le32(250));
    const std::string after = record("on_init", le32(0));
    struct row {
        const char* what;
        std::string block;
    };
    const row rows[] = {
        {"key length 2^31-1", before + le32(0x7FFFFFFF) + "file_name" + le32(3) + "abc" + after},
        {"data length 2^31-1", before + le32(9) + "file_name" + le32(0x7FFFFFFF) + "abc" + after},
        {"data length 2^31-4 after a big record",
         before + record("quit_string", std::string(1 << 20, 'q')) + le32(9) + "file_name" + le32(0x7FFFFFFC) + after},
        {"key length 2^31-1 at the very end", before + le32(0x7FFFFFFF)},
        {"data length 2^31-1 at the very end", before + le32(9) + "file_name" + le32(0x7FFFFFFF)},
        {"most negative data length", before + le32(9) + "file_name" + le32(INT32_MIN) + after},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        scribbet::reset_settings();
        load_and_report(r.what, r.block);
        EXPECT_EQ(st::plugin_on.get(), 1);
        EXPECT_EQ(st::write_timer.get(), 250);
        EXPECT_STREQ(st::file_name.get(), "c:\\nowplaying.txt");
        EXPECT_EQ(st::on_init.get(), 1) << "a record after the damage was applied";
        expect_clean_save();
    }
}

TEST_F(settings_blob_damage, random_damage_keeps_the_records_before_it_and_saves_clean)
{
    for (auto* s : {&st::plugin_on, &st::file_format, &st::write_timer})
        s->set_value(2);
    st::file_name.set_value("C:\\Users\\Zo\xC3\xAB\\now.txt");
    const std::string good = saved_block();
    const std::vector<std::string> good_keys = keys_of(good);
    ASSERT_EQ(good_keys.size(), test_support::default_settings().size());

    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    int runs = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string block = good;
        // Either a random tail after the good block, or bytes overwritten somewhere in it.
        if (round % 2 == 0) {
            block.append(static_cast<std::size_t>(byte(random)) * 4, '\0');
            for (std::size_t i = good.size(); i < block.size(); ++i)
                block[i] = static_cast<char>(byte(random));
        } else {
            for (int k = 1 + byte(random) % 8; k > 0; --k)
                block[static_cast<std::size_t>(random() % block.size())] = static_cast<char>(byte(random));
        }
        scribbet::reset_settings();
        scribbet::load_settings(block.data(), static_cast<std::int32_t>(block.size()));
        if (round % 2 == 0) {
            // The whole good block was there: every value it holds was applied, and whole records
            // of the tail follow it, kept.
            EXPECT_EQ(saved_block().substr(0, good.size()), good) << "round " << round;
        }
        expect_clean_save();
        ++runs;
        if (HasFailure())
            break;
    }
    EXPECT_EQ(runs, 2000);
}

TEST_F(settings_blob_damage, many_records_and_large_texts_load_to_the_last_value)
{
    const std::string one = record("plugin_on", le32(1));
    const std::string zero = record("plugin_on", le32(0));
    std::string repeated;
    for (int i = 0; i < 200000; ++i)
        repeated += (i % 2 == 0) ? zero : one;
    std::string unknown;
    for (int i = 0; i < 200000; ++i)
        unknown += record("setting_" + std::to_string(i), le32(i));
    unknown += one;
    std::string texts;
    for (int i = 0; i < 2000; ++i)
        texts += record("format_string_new", std::string(static_cast<std::size_t>(1000 + i * 16), 'a' + i % 26));
    const std::string huge_text = record("stopped_string", std::string(48u << 20, 's')) + one;

    load_and_report("200000 records of one setting", repeated);
    EXPECT_EQ(st::plugin_on.get(), 1);

    scribbet::reset_settings();
    load_and_report("200000 records of unknown keys", unknown);
    EXPECT_EQ(st::plugin_on.get(), 1);

    scribbet::reset_settings();
    load_and_report("2000 growing texts of one setting", texts);
    EXPECT_EQ(std::strlen(st::format_string_new.get()), 1000u + 1999u * 16u);
    EXPECT_EQ(st::format_string_new.get()[0], 'a' + 1999 % 26);

    scribbet::reset_settings();
    load_and_report("one text of 48 MB", huge_text);
    EXPECT_EQ(std::strlen(st::stopped_string.get()), 48u << 20);
    EXPECT_EQ(st::plugin_on.get(), 1);
    expect_clean_save();
}

} // namespace

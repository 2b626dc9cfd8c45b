#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "engine/special_fields.h"
#include "engine_fixture.h"

#ifdef _WIN32
#include <windows.h>

#include <chrono>
#else
#include "virtual_system/test_interface.h"
#endif

using namespace engine_test;
using scribbet::special_fields_block;

namespace {

// The whole list up to and including its closing zero.
bytes list_bytes(const char* list)
{
    const char* p = list;
    while (*p != 0)
        p += std::strlen(p) + 1;
    return bytes(list, p + 1);
}

std::vector<std::string> names(const field_entries& fields)
{
    std::vector<std::string> out;
    for (const auto& f : fields)
        out.push_back(f.first);
    return out;
}

std::string value_of(const field_entries& fields, const std::string& name)
{
    for (const auto& f : fields)
        if (f.first == name)
            return f.second;
    return "(absent)";
}

TEST(special_fields, entries_are_name_equals_value_zero_then_one_more_zero)
{
    scribbet::special_fields block;
    block.add_field("a", "1");
    block.add_field("bc", "x=y");
    EXPECT_EQ(hex(list_bytes(block.field_list())), "61 3D 31 00 62 63 3D 78 3D 79 00 00");
    EXPECT_EQ(block.count(), 2u);
    EXPECT_GE(block.storage_size(), 12u); // room for a whole build may be taken at once
}

TEST(special_fields, absent_name_or_value_adds_nothing)
{
    scribbet::special_fields block;
    block.add_field("a", "1");
    block.add_field(nullptr, "x");
    block.add_field("b", nullptr);
    EXPECT_EQ(hex(list_bytes(block.field_list())), "61 3D 31 00 00");
    EXPECT_EQ(block.count(), 1u);
}

TEST(special_fields, empty_values_and_int_fields)
{
    scribbet::special_fields block;
    block.add_field("e", "");
    block.add_int_field("n", -2147483647 - 1);
    EXPECT_EQ(parse_field_list(block.field_list()), (field_entries{{"e", ""}, {"n", "-2147483648"}}));
}

TEST(special_fields, empty_and_cleared_blocks_hand_out_static_zeros)
{
    scribbet::special_fields block;
    const char* empty = block.field_list();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(std::memcmp(empty, "\0\0\0\0\0\0\0\0", 8), 0);
    block.add_field("a", "1");
    EXPECT_NE(block.field_list(), empty);
    block.clear_fields();
    EXPECT_EQ(block.field_list(), empty);
    EXPECT_EQ(block.count(), 0u);
    EXPECT_EQ(block.storage_size(), 0u);
}

TEST(special_fields, time_span_table)
{
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0:00"},
        {59, "0:59"},
        {61, "1:01"},
        {3599, "59:59"},
        {3600, "1:00:00"},
        {86399, "23:59:59"},
        {86400, "1d 0:00:00"},
        {90061, "1d 1:01:01"},
        {604800, "1wk 0d 0:00:00"},
        {-5, "0:00"},
        {INT64_MIN, "0:00"},
        // Weeks are taken as 32 bits: 2^32 weeks wrap to 0.
        {604800LL * 4294967296LL + 61, "1:01"},
    };
    for (const auto& c : cases) {
        char buffer[128];
        EXPECT_STREQ(scribbet::format_time_span(buffer, c.first), c.second) << c.first;
    }
}

TEST(special_fields, volume_table)
{
    const std::pair<std::int32_t, const char*> cases[] = {
        {-1234, "-12.34 dB"},   {-50, "-0.50 dB"},      {-5, "-0.05 dB"},      {0, "0.00 dB"},
        {-10000, "-100.00 dB"}, {-10234, "-102.34 dB"}, {123456, "234.56 dB"}, {-2147483647 - 1, "-836.48 dB"},
    };
    for (const auto& c : cases) {
        char buffer[16];
        EXPECT_STREQ(scribbet::format_volume(buffer, c.first), c.second) << c.first;
    }
}

class build_special_fields : public engine_fixture {
protected:
    field_entries build(bool with_playback, bool with_stop_reason)
    {
        special_fields_block.clear_fields();
        scribbet::build_special_fields(with_playback, with_stop_reason);
        field_entries out = parse_field_list(special_fields_block.field_list());
        EXPECT_EQ(out.size(), special_fields_block.count());
        special_fields_block.clear_fields();
        return out;
    }
    void play(double length, double elapsed)
    {
        track.details.seconds = length;
        host.player.now = &track;
        host.player.elapsed = elapsed;
    }
    fake_track track{host, "A song"};
};

TEST_F(build_special_fields, playing_entries_in_order)
{
    play(200.5, 61.9);
    host.player.paused = true;
    host.list.number = 3;
    host.list.total = 12;
    host.player.raw_volume = -650;
    host.flow_control.value = "Shuffle (tracks)";
    host.stop_after_current.value = 1;

    field_entries fields = build(true, false);

    EXPECT_EQ(names(fields),
              (std::vector<std::string>{"is_paused", "playlist_number", "time_elapsed_seconds", "time_elapsed",
                                        "time_total_seconds", "time_total", "time_remaining_seconds", "time_remaining",
                                        "playlist_total", "system_time", "system_date", "playback_order_state",
                                        "stop_after_current_state", "volume", "volume_raw"}));
    EXPECT_EQ(value_of(fields, "is_paused"), "1");
    EXPECT_EQ(value_of(fields, "playlist_number"), "3");
    EXPECT_EQ(value_of(fields, "time_elapsed_seconds"), "61");
    EXPECT_EQ(value_of(fields, "time_elapsed"), "1:01");
    EXPECT_EQ(value_of(fields, "time_total_seconds"), "200");
    EXPECT_EQ(value_of(fields, "time_total"), "3:20");
    // 200.5 - 61.9 = 138.6, truncated after the subtraction.
    EXPECT_EQ(value_of(fields, "time_remaining_seconds"), "138");
    EXPECT_EQ(value_of(fields, "time_remaining"), "2:18");
    EXPECT_EQ(value_of(fields, "playlist_total"), "12");
    EXPECT_EQ(value_of(fields, "playback_order_state"), "Shuffle (tracks)");
    EXPECT_EQ(value_of(fields, "stop_after_current_state"), "1");
    EXPECT_EQ(value_of(fields, "volume"), "-6.50 dB");
    EXPECT_EQ(value_of(fields, "volume_raw"), "650");
    // The now-playing handle is read between begin and end and given back.
    EXPECT_EQ(track.refs, 0);
    EXPECT_EQ(track.info_reads_open, 0);
}

struct timing_case {
    const char* name;
    bool has_track;
    bool has_info;
    double length;
    double elapsed;
    std::size_t count;
    const char* elapsed_seconds;
    const char* total_seconds;
    const char* total;
    const char* remaining_seconds;
    const char* remaining;
};

TEST_F(build_special_fields, times_by_track_state)
{
    const char* absent = "(absent)";
    const timing_case cases[] = {
        {"no track", false, true, 0, 0, 10, "0", absent, absent, absent, absent},
        {"no information", true, false, 0, 5, 10, "5", absent, absent, absent, absent},
        {"length 0", true, true, 0, 5, 10, "5", absent, absent, absent, absent},
        {"negative length", true, true, -30, 0, 14, "0", "-30", "0:00", "-30", "0:00"},
        {"past the end", true, true, 100, 102.5, 14, "102", "100", "1:40", "-2", "0:00"},
        {"59.9 seconds", true, true, 60, 59.9, 14, "59", "60", "1:00", "0", "0:00"},
        {"-0.5 truncates to 0", true, true, 10, -0.5, 14, "0", "10", "0:10", "10", "0:10"},
        {"a week long", true, true, 604800 + 3661, 0, 14, "0", "608461", "1wk 0d 1:01:01", "608461", "1wk 0d 1:01:01"},
        // Beyond the 64-bit range the seconds stop at the largest value (weeks then wrap at 32 bits).
        {"length past the 64-bit range", true, true, 1e300, 0, 14, "0", "9223372036854775807",
         "3150551671wk 3d 15:30:07", "9223372036854775807", "3150551671wk 3d 15:30:07"},
        {"length below the 64-bit range", true, true, -1e300, 0, 14, "0", "-9223372036854775808", "0:00",
         "-9223372036854775808", "0:00"},
        // 2^63 is the first value past the largest; the double just below it is a whole number in range.
        {"length of exactly 2^63", true, true, 9223372036854775808.0, 9223372036854775808.0, 14, "9223372036854775807",
         "9223372036854775807", "3150551671wk 3d 15:30:07", "0", "0:00"},
        {"length just below 2^63", true, true, 9223372036854774784.0, 0, 14, "0", "9223372036854774784",
         "3150551671wk 3d 15:13:04", "9223372036854774784", "3150551671wk 3d 15:13:04"},
        {"just past 32 bits", true, true, 4294967296.0, 4294967295.0, 14, "4294967295", "4294967296",
         "7101wk 3d 6:28:16", "1", "0:01"},
    };
    for (const timing_case& c : cases) {
        SCOPED_TRACE(c.name);
        track.has_info = c.has_info;
        track.details.seconds = c.length;
        host.player.now = c.has_track ? &track : nullptr;
        host.player.elapsed = c.elapsed;

        field_entries fields = build(true, false);

        EXPECT_EQ(fields.size(), c.count);
        EXPECT_EQ(value_of(fields, "is_paused"), absent);
        EXPECT_EQ(value_of(fields, "time_elapsed_seconds"), c.elapsed_seconds);
        EXPECT_EQ(value_of(fields, "time_total_seconds"), c.total_seconds);
        EXPECT_EQ(value_of(fields, "time_total"), c.total);
        EXPECT_EQ(value_of(fields, "time_remaining_seconds"), c.remaining_seconds);
        EXPECT_EQ(value_of(fields, "time_remaining"), c.remaining);
    }
}

TEST_F(build_special_fields, raw_volume_magnitudes_at_the_ends_of_the_range)
{
    const std::pair<std::int32_t, const char*> cases[] = {
        {-2147483647 - 1, "2147483648"}, {2147483647, "2147483647"}, {-1, "1"}, {0, "0"}};
    for (const auto& c : cases) {
        host.player.raw_volume = c.first;
        EXPECT_EQ(value_of(build(false, false), "volume_raw"), c.second) << c.first;
    }
}

TEST_F(build_special_fields, stopped_state_has_the_stop_reason_and_the_common_entries)
{
    scribbet::last_stop_reason = 3;
    field_entries fields = build(false, true);
    EXPECT_EQ(names(fields),
              (std::vector<std::string>{"stop_reason", "playlist_total", "system_time", "system_date",
                                        "playback_order_state", "stop_after_current_state", "volume", "volume_raw"}));
    EXPECT_EQ(value_of(fields, "stop_reason"), "3");
}

TEST(fields_named_in, any_mention_of_a_name_in_any_case_counts)
{
    namespace f = scribbet::field;
    const std::pair<const char*, scribbet::field_set> cases[] = {
        {"", 0},
        {"%title% - %artist%", 0},
        {"$if(%_is_paused%,Paused,Now Playing)", f::is_paused},
        // Outside a field reference too, and in any letter case: the formatter's names ignore case.
        {"is_paused", f::is_paused},
        {"%_IS_Paused%", f::is_paused},
        // A longer name holds a shorter one: both are made, which costs nothing the script sees.
        {"%_time_total_seconds%", f::time_total_seconds | f::time_total},
        {"%_time_total%", f::time_total},
        {"%_volume_raw%", f::volume | f::volume_raw},
        {"%_stop_reason%/%_system_date%", f::stop_reason | f::system_date},
        {"time_elapse", 0},
        {"%_playback_order_state%%_stop_after_current_state%", f::playback_order_state | f::stop_after_current_state},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scribbet::fields_named_in(c.first), c.second) << c.first;
    EXPECT_EQ(scribbet::fields_named_in(nullptr), scribbet::every_field);
}

// A build of some fields gives exactly the entries of a full build with those names, in the same
// order and with the same values, whatever the state.
TEST_F(build_special_fields, a_build_of_some_fields_is_the_full_build_with_only_those)
{
    play(200.5, 61.9);
    host.player.paused = true;
    host.list.number = 3;
    host.list.total = 12;
    host.player.raw_volume = -650;
    host.flow_control.value = "Shuffle (tracks)";
    host.stop_after_current.value = 1;
    const char* scripts[] = {"%_is_paused%",
                             "%_time_remaining% %_volume_raw%",
                             "%_time_elapsed_seconds%%_time_total%",
                             "%_playlist_number%/%_playlist_total%",
                             "%_stop_reason% %_playback_order_state% %_stop_after_current_state%",
                             "%_system_time% %_system_date%",
                             "%title%"};
    for (bool with_playback : {true, false}) {
        for (bool paused : {true, false}) {
            host.player.paused = paused;
            field_entries full = build(with_playback, !with_playback);
            for (const char* script : scripts) {
                SCOPED_TRACE(std::string(script) + (with_playback ? " playing" : " stopped"));
                scribbet::field_set wanted = scribbet::fields_named_in(script);
                special_fields_block.clear_fields();
                scribbet::build_special_fields(with_playback, !with_playback, wanted);
                field_entries some = parse_field_list(special_fields_block.field_list());
                special_fields_block.clear_fields();
                field_entries expected;
                // Every entry whose name stands in the script (time_elapsed in time_elapsed_seconds too).
                for (const auto& entry : full)
                    if (std::strstr(script, entry.first.c_str()) != nullptr)
                        expected.push_back(entry);
                // The clock may have moved on between the two builds.
                for (auto& entry : expected)
                    if (entry.first == "system_time")
                        entry.second = value_of(some, "system_time");
                EXPECT_EQ(some, expected);
            }
        }
    }
}

TEST_F(build_special_fields, build_appends_to_what_the_block_holds)
{
    special_fields_block.add_field("earlier", "x");
    scribbet::build_special_fields(false, false);
    field_entries fields = parse_field_list(special_fields_block.field_list());
    special_fields_block.clear_fields();
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[0].first, "earlier");
}

TEST_F(build_special_fields, missing_host_services_and_settings_give_zeros)
{
    host.offer = {false, false, false, false, false};
    field_entries fields = build(true, true);
    EXPECT_EQ(names(fields),
              (std::vector<std::string>{"playlist_number", "time_elapsed_seconds", "time_elapsed", "stop_reason",
                                        "playlist_total", "system_time", "system_date", "playback_order_state",
                                        "stop_after_current_state", "volume", "volume_raw"}));
    EXPECT_EQ(value_of(fields, "playlist_number"), "0");
    EXPECT_EQ(value_of(fields, "playback_order_state"), "");
    EXPECT_EQ(value_of(fields, "stop_after_current_state"), "0");
    EXPECT_EQ(value_of(fields, "volume"), "0.00 dB");
    EXPECT_EQ(value_of(fields, "volume_raw"), "0");
}

// The update cycle keeps the block's storage from build to build: a setting the host no longer
// offers reads as empty, not as what the build before read.
TEST_F(build_special_fields, kept_storage_carries_nothing_into_the_next_build)
{
    scribbet::build_special_fields(false, false);
    ASSERT_NE(value_of(parse_field_list(special_fields_block.field_list()), "playback_order_state"), "");
    special_fields_block.empty_fields();
    host.offer = {false, false, false, false, false};
    scribbet::build_special_fields(false, false);
    field_entries fields = parse_field_list(special_fields_block.field_list());
    special_fields_block.clear_fields();
    EXPECT_EQ(fields.size(), 7u);
    EXPECT_EQ(value_of(fields, "playback_order_state"), "");
}

// Each build reads the clock afresh: a text kept from an earlier build is a second or more stale.
TEST_F(build_special_fields, system_time_and_date_follow_the_clock_from_second_to_second)
{
#ifdef _WIN32
    const std::string first = value_of(build(false, false), "system_time");
    std::string later = first;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (later == first && std::chrono::steady_clock::now() < until) {
        Sleep(20);
        later = value_of(build(false, false), "system_time");
    }
    EXPECT_NE(later, first) << "the time did not move in three seconds";
#else
    // From the start of a second on the stand-in's clock: 2024-12-31 23:59:58.
    posix_clock_advance(1000 - posix_clock_now() % 1000);
    struct step {
        std::int64_t base_change; // seconds
        std::uint64_t advance_ms;
        const char* time;
        const char* date;
    };
    const step steps[] = {
        {0, 0, "23:59:58", "12/31/24"},
        {0, 999, "23:59:58", "12/31/24"},
        {0, 1, "23:59:59", "12/31/24"},
        {0, 1000, "00:00:00", "01/01/25"},
        {0, 1000, "00:00:01", "01/01/25"},
        // The clock set back an hour.
        {-3600, 0, "23:00:01", "12/31/24"},
    };
    std::int64_t base = 1735689598 - static_cast<std::int64_t>(posix_clock_now() / 1000);
    for (const step& s : steps) {
        base += s.base_change;
        posix_set_time_base(base);
        posix_clock_advance(s.advance_ms);
        field_entries fields = build(false, false);
        EXPECT_EQ(value_of(fields, "system_time"), s.time) << s.advance_ms;
        EXPECT_EQ(value_of(fields, "system_date"), s.date) << s.advance_ms;
    }
    posix_set_time_base(0);
#endif
}

TEST_F(build_special_fields, system_time_and_date_are_two_digit_clock_texts)
{
#ifndef _WIN32
    // 2024-03-07 14:05:09 on the stand-in's clock.
    posix_set_time_base(1709820309 - static_cast<std::int64_t>(posix_clock_now() / 1000));
#endif
    field_entries fields = build(false, false);
#ifndef _WIN32
    posix_set_time_base(0);
    EXPECT_EQ(value_of(fields, "system_time"), "14:05:09");
    EXPECT_EQ(value_of(fields, "system_date"), "03/07/24");
#endif
    EXPECT_TRUE(std::regex_match(value_of(fields, "system_time"), std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]")));
    EXPECT_TRUE(std::regex_match(value_of(fields, "system_date"), std::regex("[01][0-9]/[0-3][0-9]/[0-9][0-9]")));
}

} // namespace

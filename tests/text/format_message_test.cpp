#include "text/format_message.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace scribbet {
namespace {

std::string formatted(const char* format, std::initializer_list<format_arg> args)
{
    text_buffer out;
    format_message(out, format, args);
    return out.get_text();
}

TEST(format_message, conversions)
{
    struct row {
        const char* format;
        format_arg arg;
        const char* expected;
    };
    const row rows[] = {
        {"%%", 0, "%"},
        {"100%", 0, "100"},
        {"a%5", 0, "a"},
        {"%i", -42, "-42"},
        {"%+i", 42, "+42"},
        {"%+i", 0, "0"},
        {"%+i", -1, "-1"},
        {"%+5i", 42, "+   42"},
        {"%05i", -42, "00-42"},
        {"%05i", 42, "00042"},
        {"%d", INT_MIN, "-2147483648"},
        {"[%I|%D]", 3, "[3|0]"},
        {"%u", 0xFFFFFFFFu, "4294967295"},
        {"%+u", 0xFFFFFFFFu, "4294967295"},
        {"%+U", 5u, "+5"},
        {"%x", 255, "ff"},
        {"%X", 255, "FF"},
        {"%08X", 48879, "0000BEEF"},
        {"%x", 0, "0"},
        {"%+x", 0x80000000u, "80000000"},
        {"%5s", "abc", "  abc"},
        {"%2s", "abc", "abc"},
        {"%+S", "abc", "abc"},
        {"%05s", "ab", "000ab"},
        {"%s", static_cast<const char*>(nullptr), ""},
        {"%c", 65, "A"},
        {"%5C", 0x142, "B"},
        {"%-5s", "unused", "-5s"},
        {"%q", 0, "q"},
        {"%+%d", 7, "7"},
        {"%+05%i", 7, "7"},
        {"%5", 1, ""},
    };
    for (const row& r : rows)
        EXPECT_EQ(formatted(r.format, {r.arg}), r.expected) << "format \"" << r.format << "\"";
}

TEST(format_message, arguments_taken_in_order)
{
    EXPECT_EQ(formatted("error %i - could not open file %s for writing!", {6, "c:\\x.txt"}),
              "error 6 - could not open file c:\\x.txt for writing!");
    // A dropped conversion takes no argument, so the next one gets it.
    EXPECT_EQ(formatted("%q%i,%i", {1, 2}), "q1,2");
}

TEST(format_message, missing_arguments_read_as_zero_and_empty)
{
    EXPECT_EQ(formatted("%i and [%s] %x", {}), "0 and [] 0");
    EXPECT_EQ(formatted("%i %i", {5}), "5 0");
}

TEST(format_message, replaces_target_and_grows_in_powers_of_two)
{
    text_buffer out("old contents");
    format_message(out, "", {});
    EXPECT_EQ(out.length(), 0u);
    EXPECT_STREQ(out.get_text(), "");

    format_message(out, "%s!", {"seventeen bytes.."});
    EXPECT_STREQ(out.get_text(), "seventeen bytes..!");
    EXPECT_EQ(out.storage().mode, growth_mode::pow2_fit);
    std::uint32_t capacity = out.storage().capacity;
    EXPECT_EQ(capacity & (capacity - 1), 0u) << capacity;

    format_message(out, nullptr, {});
    EXPECT_STREQ(out.get_text(), "");
}

TEST(format_message, non_ascii_format_bytes_are_kept)
{
    EXPECT_EQ(formatted("caf\xC3\xA9 %i\xE2\x82\xAC", {3}), "caf\xC3\xA9 3\xE2\x82\xAC");
}

TEST(append_code_point, encodes_utf8_through_the_interface)
{
    text_buffer out("<");
    tessaphon::text_buffer& table = out;
    append_code_point(table, 0xE9);
    append_code_point(table, 0x7FFFFFFF);
    append_code_point(table, 0x80000000);
    append_code_point(table, 0);
    EXPECT_STREQ(out.get_text(), "<\xC3\xA9\xFD\xBF\xBF\xBF\xBF\xBF");
}

TEST(append_integer, radixes)
{
    struct row {
        std::int64_t value;
        int radix;
        const char* expected;
    };
    const row rows[] = {
        {0, 10, "0"},
        {-1234567890123LL, 10, "-1234567890123"},
        {INT64_MIN, 10, "-9223372036854775808"},
        {-1, 16, "ffffffffffffffff"},
        {255, 2, "11111111"},
        {35, 36, "z"},
    };
    for (const row& r : rows) {
        text_buffer out("=");
        append_integer(out, r.value, r.radix);
        EXPECT_EQ(std::string(out.get_text()), std::string("=") + r.expected) << r.value << " radix " << r.radix;
    }
    text_buffer out("=");
    append_integer(out, 5, 1);
    append_integer(out, 5, 37);
    EXPECT_STREQ(out.get_text(), "=");
}

} // namespace
} // namespace scribbet

#include "text/conversions.h"
#include "text/text_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform.h"

namespace scribbet {
namespace {

// A heap copy of exactly these bytes, so that the sanitizer sees any read past them.
std::unique_ptr<char[]> exact_copy(const std::string& bytes)
{
    auto copy = std::make_unique<char[]>(bytes.size() == 0 ? 1 : bytes.size());
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    return copy;
}

std::u16string units_of(const char16_t* text)
{
    return text;
}

TEST(utf8_decode, sequences)
{
    struct row {
        std::string bytes; // everything the decoder may read
        std::uint32_t limit;
        std::uint32_t length;
        std::uint32_t code_point;
    };
    const row rows[] = {
        {std::string("A\0", 2), 6, 1, 0x41},
        {"\xC3\xA9", 6, 2, 0xE9},
        {"\xE2\x82\xAC", 6, 3, 0x20AC},
        {"\xF0\x9F\x98\x80", 6, 4, 0x1F600},
        {"\xF8\x88\x80\x80\x80", 6, 5, 0x200000},
        {"\xFD\xBF\xBF\xBF\xBF\xBF", 6, 6, 0x7FFFFFFF},
        {"\xFD\xBF\xBF\xBF\xBF\xBF", 0xFFFFFFFFu, 6, 0x7FFFFFFF},
        {"\xED\xA0\x80", 6, 3, 0xD800},       // surrogates pass
        {"\xF4\x90\x80\x80", 6, 4, 0x110000}, // so does the range past U+10FFFF
        {std::string("\0", 1), 6, 0, 0},
        {"\xC0\x80", 6, 0, 0},
        {"\xC1\xBF", 6, 0, 0},
        {"\xE0\x80\x80", 6, 0, 0}, // overlong forms of every length
        {"\xE0\x80\x90", 6, 0, 0},
        {"\xE0\x9F\xBF", 6, 0, 0},
        {"\xF0\x8F\xBF\xBF", 6, 0, 0},
        {"\xFC\x83\xBF\xBF\xBF\xBF", 6, 0, 0},
        {"\x80", 6, 0, 0},
        {"\xFE", 6, 0, 0},
        {"\xFF", 6, 0, 0},
        {"\xE2\x82", 2, 0, 0}, // the sequence is longer than the limit
        {std::string("\xE2\x00", 2), 6, 0, 0},
        {std::string("\xE2\x82\x00", 3), 6, 0, 0},
        {"\xE2\x41\xAC", 6, 0, 0},
        {"A", 0, 0, 0},
    };
    for (const row& r : rows) {
        auto source = exact_copy(r.bytes);
        std::uint32_t code_point = 0xDEADBEEF;
        EXPECT_EQ(utf8_decode(source.get(), &code_point, r.limit), r.length) << testing::PrintToString(r.bytes);
        EXPECT_EQ(code_point, r.code_point) << testing::PrintToString(r.bytes);
        EXPECT_EQ(utf8_decode(source.get(), nullptr, r.limit), r.length);
    }
    std::uint32_t code_point = 7;
    EXPECT_EQ(utf8_decode(nullptr, &code_point, 6), 0u);
    EXPECT_EQ(code_point, 0u);
}

TEST(utf8_encode, lengths_and_bytes)
{
    struct row {
        std::uint32_t code_point;
        std::string bytes;
    };
    const row rows[] = {
        {0, std::string("\0", 1)},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
        {0x200000, "\xF8\x88\x80\x80\x80"},
        {0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"},
        {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
        {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
        {0x80000000, ""},
        {0xFFFFFFFF, ""},
    };
    for (const row& r : rows) {
        char out[8] = {};
        std::uint32_t n = utf8_encode(r.code_point, out);
        EXPECT_EQ(std::string(out, n), r.bytes) << std::hex << r.code_point;
        EXPECT_EQ(utf8_encode(r.code_point, nullptr), n);
        // What the encoder writes, the decoder reads back.
        if (r.code_point != 0 && n != 0) {
            std::uint32_t back = 0;
            EXPECT_EQ(utf8_decode(out, &back, n), n);
            EXPECT_EQ(back, r.code_point);
        }
    }
}

TEST(utf16_encode, units_and_pairs)
{
    struct row {
        std::uint32_t code_point;
        std::u16string units;
    };
    const row rows[] = {
        {0x41, u"A"},
        {0xFFFF, std::u16string(1, char16_t(0xFFFF))},
        {0xD800, std::u16string(1, char16_t(0xD800))},
        {0x10000, u"\xD800\xDC00"},
        {0x1F600, u"\xD83D\xDE00"},
        {0x10FFFF, u"\xDBFF\xDFFF"},
        {0x110000, u""},
        {0, u""},
    };
    for (const row& r : rows) {
        char16_t out[2] = {0x1111, 0x1111};
        std::uint32_t n = utf16_encode(r.code_point, out);
        EXPECT_EQ(std::u16string(out, n), r.units) << std::hex << r.code_point;
    }
}

TEST(utf8_to_utf16, converts_until_invalid_or_limit)
{
    struct row {
        std::string source;
        std::uint32_t limit;
        std::u16string expected;
    };
    const row rows[] = {
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", no_limit, u"a\u00E9\u20AC\xD83D\xDE00"},
        {"a\x80"
         "b",
         no_limit, u"a"},
        {"ab", 1, u"a"},
        {"a\xC3\xA9", 2, u"a"}, // the limit cuts the sequence
        {"a\xF4\x90\x80\x80z", no_limit, u"a"},
        {"", no_limit, u""},
    };
    for (const row& r : rows) {
        std::string terminated = r.source + std::string(1, '\0');
        auto source = exact_copy(terminated);
        // The room callers give: one unit per source byte plus one.
        std::vector<char16_t> destination(r.source.size() + 1, 0x1111);
        std::uint32_t n = utf8_to_utf16(source.get(), destination.data(), r.limit);
        EXPECT_EQ(n, r.expected.size()) << testing::PrintToString(r.source);
        EXPECT_EQ(destination[n], 0);
        EXPECT_EQ(std::u16string(destination.data(), n), r.expected) << testing::PrintToString(r.source);
    }
    char16_t out[1] = {0x1111};
    EXPECT_EQ(utf8_to_utf16(nullptr, out, no_limit), 0u);
    EXPECT_EQ(out[0], 0);
}

// What sits between ASCII runs in a text, with its UTF-16 form from the rules of UTF-8; an empty
// form means the conversion ends there, keeping the run before it.
struct breaker {
    std::string bytes;
    std::u16string units;
};

const breaker breakers[] = {
    {"\xC2\x80", u"\u0080"}, // the smallest and largest of each length
    {"\xC3\xA9", u"\u00E9"},
    {"\xDF\xBF", u"\u07FF"},
    {"\xE0\xA0\x80", u"\u0800"},
    {"\xE2\x80\x93", u"\u2013"},
    {"\xEF\xBF\xBF", u"\uFFFF"},
    {"\xED\xA0\x80", std::u16string(1, char16_t(0xD800))}, // a lone surrogate passes as one unit
    {"\xF0\x90\x80\x80", u"\xD800\xDC00"},
    {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
    {"\xC3\xA9\xE2\x82\xAC\xC3\xA9", u"\u00E9\u20AC\u00E9"}, // back to back
    {"\x80", u""},                                           // a stray continuation
    {"\xBF", u""},
    {"\xC0\x80", u""}, // overlong forms
    {"\xC1\xBF", u""},
    {"\xE0\x9F\xBF", u""},
    {"\xF0\x8F\xBF\xBF", u""},
    {"\xC3x", u""}, // a sequence broken by ASCII
    {"\xE2\x82x", u""},
    {"\xE2x\xAC", u""},
    {"\xF0\x9F\x98x", u""},
    {"\xF4\x90\x80\x80", u""}, // past U+10FFFF: UTF-16 cannot hold it
    {"\xF8\x88\x80\x80\x80", u""},
    {"\xFE", u""},
    {"\xFF", u""},
};

// ASCII of a given length, not all one letter, so a shifted or dropped byte shows.
std::string ascii_run(std::size_t n)
{
    std::string run;
    for (std::size_t i = 0; i < n; ++i)
        run += static_cast<char>('A' + i % 26);
    return run;
}

std::u16string widened(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

TEST(utf8_to_utf16, ascii_runs_broken_at_every_alignment)
{
    const std::string tail = "tail of the text";
    for (const breaker& b : breakers) {
        for (std::size_t before = 0; before <= 40; ++before) {
            std::string run = ascii_run(before);
            std::string text = run + b.bytes + tail;
            std::u16string expected = widened(run);
            if (!b.units.empty())
                expected += b.units + widened(tail);
            SCOPED_TRACE(testing::PrintToString(b.bytes) + " after " + std::to_string(before) + " bytes");

            // Terminated, no limit: exactly the text and its zero are readable.
            auto terminated = exact_copy(text + std::string(1, '\0'));
            std::vector<char16_t> out(text.size() + 1, 0x1111);
            std::uint32_t n = utf8_to_utf16(terminated.get(), out.data(), no_limit);
            EXPECT_EQ(std::u16string(out.data(), n), expected);
            EXPECT_EQ(out[n], 0);

            // A known length and no terminator, into exactly the room callers give (on the heap,
            // so that a wide store past it is a sanitizer finding).
            auto unterminated = exact_copy(text);
            auto room = std::make_unique<char16_t[]>(text.size() + 1);
            n = utf8_run_to_utf16(unterminated.get(), static_cast<std::uint32_t>(text.size()), room.get());
            EXPECT_EQ(std::u16string(room.get(), n), expected);
            EXPECT_EQ(room[n], 0);

            // A limit that cuts the first sequence anywhere ends the conversion before it, even
            // though the bytes past the limit would complete it.
            std::size_t first = 1;
            while (first < b.bytes.size() && (b.bytes[first] & 0xC0) == 0x80)
                ++first;
            for (std::size_t kept = 1; kept < first; ++kept) {
                n = utf8_to_utf16(terminated.get(), out.data(), static_cast<std::uint32_t>(before + kept));
                EXPECT_EQ(std::u16string(out.data(), n), widened(run)) << "cut after " << kept;
            }
        }
    }
}

TEST(utf8_to_utf16, pure_ascii_of_every_length_near_the_run_sizes)
{
    for (std::size_t length = 0; length <= 70; ++length) {
        std::string text = ascii_run(length);
        auto source = exact_copy(text);
        auto room = std::make_unique<char16_t[]>(length + 1);
        std::uint32_t n = utf8_run_to_utf16(source.get(), static_cast<std::uint32_t>(length), room.get());
        EXPECT_EQ(std::u16string(room.get(), n), widened(text)) << length;
        EXPECT_EQ(room[n], 0);
    }
}

// Every processor form converts exactly as the one-sequence-at-a-time form does, to UTF-16 and
// through the ANSI table: a sequence that ends the conversion, or that the windows must leave to
// the one-at-a-time form, at every place in a run of text beyond ASCII, and so at every position in
// a 16-byte window.
class conversion_forms : public testing::Test {
protected:
    void TearDown() override { use_conversion_form(best_conversion_form()); }

    struct converted {
        std::u16string units;
        std::string ansi;
    };
    static converted convert(const std::string& text)
    {
        auto source = exact_copy(text);
        auto units = std::make_unique<char16_t[]>(text.size() + 1);
        auto ansi = std::make_unique<char[]>(text.size() + 1);
        auto length = static_cast<std::uint32_t>(text.size());
        std::uint32_t n = utf8_run_to_utf16(source.get(), length, units.get());
        std::uint32_t m = utf8_run_to_ansi(source.get(), length, ansi.get());
        EXPECT_EQ(units[n], 0);
        EXPECT_EQ(ansi[m], 0);
        return {std::u16string(units.get(), n), std::string(ansi.get(), m)};
    }
};

TEST_F(conversion_forms, every_form_gives_what_one_at_a_time_gives)
{
    // Runs of text beyond ASCII: two-byte Latin and Cyrillic, three-byte symbols and CJK, mixed.
    const std::string runs[] = {
        "caf\xC3\xA9 \xE2\x80\x93 Fl\xC3\xBBte \xC3\x89t\xC3\xA9 (1959) \xC2\xB7 Kind of Blue ",
        "\xD0\x9C\xD0\xB8\xD1\x80 \xD0\xB8 \xD0\xB2\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0\xD0\x9C\xD0\xB8\xD1\x80\xD1\x8B",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x9B\xB2\xE2\x82\xAC\xEF\xBF\xBD\xEE\x80\x80x",
        "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
    };
    // Sequences that end the conversion or that the windows leave alone: four-byte forms (one in
    // range, one above U+10FFFF), surrogate halves in three bytes (a pair, a lone high, a lone low),
    // overlong forms, a stray continuation, a lead without its continuations, C0, FE, and the
    // first and last three-byte forms.
    const std::string breakers[] = {
        "\xF0\x9F\x98\x80",
        "\xF4\x90\x80\x80",
        "\xED\xA0\xBD\xED\xB8\x80",
        "\xED\xA0\x80z",
        "\xED\xB0\x80",
        "\xE0\x80\x80",
        "\xE0\x9F\xBF",
        "\xC0\x80",
        "\xC1\xBF",
        "\x80",
        "\xE2\x82",
        "\xC3",
        "\xFE",
        "\xE0\xA0\x80",
        "\xEF\xBF\xBF",
        "\xED\x9F\xBF",
        "\xEE\x80\x80",
        "\xC2\x80",
        "\xDF\xBF",
    };
    std::vector<conversion_form> forms;
    for (conversion_form f : {conversion_form::ssse3, conversion_form::avx2})
        if (use_conversion_form(f))
            forms.push_back(f);
    if (forms.empty())
        GTEST_SKIP() << "this processor has no 16-byte form";
    for (const std::string& run : runs) {
        std::string doubled = run + run + run;
        for (const std::string& breaker : breakers) {
            for (std::size_t before = 0; before <= 40; ++before) {
                // Cut only between sequences, so that the breaker is what it says.
                std::size_t cut = before;
                while (cut < doubled.size() && (doubled[cut] & 0xC0) == 0x80)
                    ++cut;
                for (const std::string& text :
                     {doubled.substr(0, cut) + breaker + doubled, doubled.substr(0, cut) + breaker}) {
                    SCOPED_TRACE(testing::PrintToString(text));
                    ASSERT_TRUE(use_conversion_form(conversion_form::one_at_a_time));
                    converted expected = convert(text);
                    for (conversion_form f : forms) {
                        ASSERT_TRUE(use_conversion_form(f));
                        converted got = convert(text);
                        EXPECT_EQ(got.units, expected.units) << static_cast<int>(f);
                        EXPECT_EQ(got.ansi, expected.ansi) << static_cast<int>(f);
                    }
                }
            }
        }
    }
}

// The windows read and write at every alignment of the source and the destination.
TEST_F(conversion_forms, misaligned_source_and_destination)
{
    const std::string text =
        "caf\xC3\xA9 \xE2\x80\x93 \xD0\x9C\xD0\xB8\xD1\x80 \xE6\x97\xA5\xE6\x9C\xAC \xC3\x89t\xC3\xA9 "
        "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 end";
    const std::u16string expected_units = u"caf\u00E9 \u2013 \u041C\u0438\u0440 \u65E5\u672C \u00C9t\u00E9 "
                                          u"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9 end";
    std::vector<char> source(text.size() + 64);
    std::vector<char16_t> units(text.size() + 64);
    std::vector<char> ansi(text.size() + 64);
    for (conversion_form f : {conversion_form::one_at_a_time, conversion_form::ssse3, conversion_form::avx2}) {
        if (!use_conversion_form(f))
            continue;
        for (std::size_t shift = 0; shift < 32; ++shift) {
            std::memcpy(source.data() + shift, text.data(), text.size());
            auto length = static_cast<std::uint32_t>(text.size());
            std::uint32_t n = utf8_run_to_utf16(source.data() + shift, length, units.data() + shift % 8);
            EXPECT_EQ(std::u16string(units.data() + shift % 8, n), expected_units) << shift;
            // Windows-1252 has all but the Cyrillic and the CJK, which become its default character.
            std::uint32_t m = utf8_run_to_ansi(source.data() + shift, length, ansi.data() + (31 - shift));
            EXPECT_EQ(std::string(ansi.data() + (31 - shift), m),
                      "caf\xE9 \x96 ??? ?? \xC9t\xE9 \xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9 end")
                << shift;
        }
    }
}

TEST(utf8_to_ansi, ascii_runs_then_a_character_or_an_invalid_sequence)
{
    struct row {
        std::string after; // what follows the run
        std::string expected_after;
    };
    const row rows[] = {
        {"\xC3\xA9z", "\xE9z"},
        {"\xE2\x82\xACz", "\x80z"},
        {"\xE4\xB8\xADz", "?z"}, // not in the code page: the system's default character
        {"\x80z", ""},
        {"\xC3z", ""},
        {"\xF4\x90\x80\x80z", ""},
    };
    for (const row& r : rows) {
        for (std::size_t before : {0u, 7u, 8u, 15u, 16u, 17u, 33u}) {
            std::string run = ascii_run(before);
            std::string text = run + r.after;
            auto source = exact_copy(text);
            auto room = std::make_unique<char[]>(text.size() + 1);
            std::uint32_t n = utf8_run_to_ansi(source.get(), static_cast<std::uint32_t>(text.size()), room.get());
            EXPECT_EQ(std::string(room.get(), n), run + r.expected_after)
                << testing::PrintToString(r.after) << " after " << before;
            EXPECT_EQ(room[n], 0);
        }
    }
}

TEST(ansi_to_utf16, uses_the_code_page)
{
    char16_t out[16];
    EXPECT_EQ(ansi_to_utf16("caf\xE9 \x80", out, no_limit), 6u);
    EXPECT_EQ(units_of(out), u"caf\u00E9 \u20AC");
    EXPECT_EQ(ansi_to_utf16("abc", out, 2), 2u);
    EXPECT_EQ(units_of(out), u"ab");
    EXPECT_EQ(ansi_to_utf16("", out, no_limit), 0u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(ansi_to_utf16(nullptr, out, no_limit), 0u);
    EXPECT_EQ(out[0], 0);
}

TEST(utf16_to_ansi, stays_inside_the_room)
{
    char out[8];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(utf16_to_ansi(u"caf\u00E9\u20AC\u4E2D", out, no_limit, 7), 6u);
    EXPECT_STREQ(out, "caf\xE9\x80?");

    struct row {
        std::uint32_t room;
        std::uint32_t written; // "abc" needs 4 with its zero
    };
    const row rows[] = {{4, 3}, {3, 0}, {1, 0}, {0, 0}};
    for (const row& r : rows) {
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(utf16_to_ansi(u"abc", out, no_limit, r.room), r.written) << "room " << r.room;
        if (r.room > 0) {
            EXPECT_EQ(out[r.written], 0) << "room " << r.room;
        }
        for (std::uint32_t i = r.room; i < sizeof out; ++i)
            EXPECT_EQ(out[i], '#') << "room " << r.room << ", byte " << i;
    }
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(utf16_to_ansi(u"abcdef", out, 2, 8), 2u);
    EXPECT_STREQ(out, "ab");
}

TEST(utf8_to_ansi, fills_the_room_it_is_given)
{
    struct row {
        std::string source;
        std::uint32_t limit;
        std::string expected;
    };
    const row rows[] = {
        {"hello", no_limit, "hello"}, // the ANSI form fills the room exactly
        {"caf\xC3\xA9 \xE2\x82\xAC", no_limit, "caf\xE9 \x80"},
        {"\xE4\xB8\xAD", no_limit, "?"},
        {"ab\x80"
         "cd",
         no_limit, "ab"},
        {"abcdef", 3, "abc"},
        {"", no_limit, ""},
        // Around the 64 KB stack temporary, and well past it on the heap.
        {std::string(32766, 'a') + "\xC3\xA9", no_limit, std::string(32766, 'a') + "\xE9"},
        {std::string(32767, 'b'), no_limit, std::string(32767, 'b')},
        {std::string(32768, 'c'), no_limit, std::string(32768, 'c')},
        {std::string(39998, 'd') + "\xC3\xA9", no_limit, std::string(39998, 'd') + "\xE9"},
    };
    for (const row& r : rows) {
        std::uint32_t n = bounded_length(r.source.c_str(), r.limit);
        auto source = exact_copy(r.limit == no_limit ? r.source + std::string(1, '\0') : r.source.substr(0, n));
        // Exactly the room callers allocate: the UTF-8 length plus one.
        auto destination = std::make_unique<char[]>(n + 1);
        std::uint32_t written = utf8_to_ansi(source.get(), destination.get(), r.limit);
        EXPECT_EQ(written, r.expected.size()) << r.source.substr(0, 16);
        EXPECT_EQ(std::string(destination.get(), written), r.expected) << r.source.substr(0, 16);
        EXPECT_EQ(destination[written], 0);
    }
}

// What the system itself makes of these UTF-16 units in the ANSI code page.
std::string system_ansi(const std::u16string& units)
{
    std::string out(units.size() * 2 + 2, '\0');
    int n =
        platform::wide_to_ansi(units.data(), static_cast<int>(units.size()), out.data(), static_cast<int>(out.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

std::string utf8_run_ansi(const std::string& text)
{
    auto source = exact_copy(text);
    auto room = std::make_unique<char[]>(text.size() + 1);
    std::uint32_t n = utf8_run_to_ansi(source.get(), static_cast<std::uint32_t>(text.size()), room.get());
    EXPECT_EQ(room[n], 0);
    return std::string(room.get(), n);
}

TEST(utf8_to_ansi, every_unit_as_the_system_converts_it)
{
    // Best-fit and default characters included: whatever the system gives for a unit alone, after
    // ASCII and before ASCII, so the unit also meets the fast paths at a break.
    for (std::uint32_t u = 1; u < 0x10000; ++u) {
        char utf8[4];
        std::uint32_t k = utf8_encode(u, utf8);
        const std::u16string unit(1, static_cast<char16_t>(u));
        std::string expected = "ab" + system_ansi(unit) + "c";
        std::string got = utf8_run_ansi("ab" + std::string(utf8, k) + "c");
        if (got != expected) {
            ADD_FAILURE() << "U+" << std::hex << u << ": " << testing::PrintToString(got) << ", the system gives "
                          << testing::PrintToString(expected);
            break;
        }
    }
}

TEST(utf8_to_ansi, surrogate_pairs_as_the_system_converts_them)
{
    struct row {
        std::string utf8;
        std::u16string units; // what the UTF-16 step would hand the system
    };
    const row rows[] = {
        {"\xF0\x90\x80\x80", u"\xD800\xDC00"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        // The halves as three-byte forms of their own meet in the UTF-16 form as a pair.
        {"\xED\xA0\x80\xED\xB0\x80", u"\xD800\xDC00"},
        {"\xED\xAF\xBF\xED\xBF\xBFz", u"\xDBFF\xDFFFz"},
        // Halves that do not meet: alone, reversed, doubled, or with a pair after the high one.
        {"\xED\xA0\x80z", u"\xD800z"},
        {"\xED\xB0\x80z", u"\xDC00z"},
        {"\xED\xB0\x80\xED\xA0\x80", u"\xDC00\xD800"},
        {"\xED\xA0\x80\xED\xA0\x80\xED\xB0\x80", u"\xD800\xD800\xDC00"},
        {"\xED\xA0\x80\xF0\x90\x80\x80", u"\xD800\xD800\xDC00"},
        {"\xF0\x90\x80\x80\xED\xB0\x80", u"\xD800\xDC00\xDC00"},
        // A high half whose partner is cut short ends the text alone.
        {"\xED\xA0\x80\xED\xB0", u"\xD800"},
    };
    for (const row& r : rows)
        for (std::size_t before : {0u, 15u, 16u}) {
            std::string ascii(before, 'a');
            EXPECT_EQ(utf8_run_ansi(ascii + r.utf8), std::string(ascii) + system_ansi(r.units))
                << testing::PrintToString(r.utf8) << " after " << before;
        }
}

TEST(utf8_compare_nocase, orders_texts)
{
    struct row {
        const char* a;
        const char* b;
        int expected;
    };
    const row rows[] = {
        {"CORE/Stop after current", "core/stop AFTER current", 0},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"Z", "a", 1},  // compared after lowering
        {"[", "a", -1}, // only letters are lowered
        {"a\x80x", "a\x80y", 0},
        {"\xC3\xA9", "e", 1},
        {"\xC3\xA9",
         "\xC3\xA9"
         "a",
         -1},
        {"\xF0\x90\x81\x81", "a", 1}, // U+10041 is not cut down to "A"
        {nullptr, "", 0},
        {nullptr, nullptr, 0},
        {nullptr, "a", -1},
        {"a", nullptr, 1},
    };
    for (const row& r : rows)
        EXPECT_EQ(utf8_compare_nocase(r.a, r.b), r.expected)
            << (r.a ? r.a : "(null)") << " vs " << (r.b ? r.b : "(null)");
}

TEST(wide_copy, of_utf8_and_of_ansi)
{
    EXPECT_EQ(wide_copy_of_utf8("a\xC3\xA9\xF0\x9F\x98\x80", no_limit).size(), 4u);
    EXPECT_EQ(wide_copy_of_utf8_run("ab\xC3\xA9xyz", 4).size(), 3u); // the length, not the zero, ends it
    EXPECT_EQ(units_of(wide_copy_of_utf8_run("ab\xC3\xA9xyz", 4).get()), u"ab\u00E9");
    EXPECT_EQ(wide_copy_of_utf8("a\x80z", no_limit).size(), 1u);
    wide_copy moved = wide_copy_of_utf8("first", no_limit);
    moved = wide_copy_of_utf8("second", no_limit);
    EXPECT_EQ(units_of(moved.get()), u"second");
    EXPECT_EQ(moved.size(), 6u);
    EXPECT_EQ(wide_copy().size(), 0u);
    EXPECT_EQ(units_of(wide_copy().get()), u"");
    EXPECT_EQ(units_of(wide_copy_of_utf8("a\xC3\xA9\xF0\x9F\x98\x80", no_limit).get()), u"a\u00E9\xD83D\xDE00");
    EXPECT_EQ(units_of(wide_copy_of_utf8("abc", 1).get()), u"a");
    EXPECT_EQ(units_of(wide_copy_of_utf8(nullptr, no_limit).get()), u"");
    EXPECT_EQ(units_of(wide_copy_of_ansi("caf\xE9", no_limit).get()), u"caf\u00E9");
    EXPECT_EQ(units_of(wide_copy_of_ansi("", no_limit).get()), u"");
}

} // namespace
} // namespace scribbet

#include "session/file_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tessaphon_host::session {
namespace {

TEST(file_text, decodes_by_mark)
{
    struct known {
        std::string bytes;
        std::string text;
        std::string_view encoding;
    };
    using namespace std::string_literals;
    const std::string utf8 = "\xEF\xBB\xBF", utf16 = "\xFF\xFE", bad = "\xEF\xBF\xBD"; // marks, and U+FFFD
    const known cases[] = {
        {"", "", "ANSI"},
        {"Caf\xE9 \x80 \x81 \x9F"s, "Café € \xC2\x81 Ÿ", "ANSI"},
        {utf8 + "Caf\xC3\xA9", "Café", "UTF-8"},
        {utf8, "", "UTF-8"},
        // A bad byte, a truncated sequence, an overlong form and an encoded surrogate: U+FFFD per byte.
        {utf8 + "a\xFF" + "b\xC3", "a" + bad + "b" + bad, "UTF-8"},
        {utf8 + "\xC0\xAF\xED\xA0\x80", bad + bad + bad + bad + bad, "UTF-8"},
        {utf16 + "C\0a\0f\0\xE9\0"s, "Café", "UTF-16LE"},
        {utf16 + "\x3D\xD8\xB5\xDE", "\xF0\x9F\x9A\xB5", "UTF-16LE"}, // a surrogate pair
        {utf16 + "\x3D\xD8" + "a\0"s, bad + "a", "UTF-16LE"},         // a lone high surrogate
        {utf16 + "a\0b"s, "a" + bad, "UTF-16LE"},                     // an odd last byte
        {"\xFE\xFF\0a"s, "\xC3\xBE\xC3\xBF\0a"s, "ANSI"},             // big-endian is not recognised
    };
    for (const known& c : cases) {
        decoded_text d = decode_file_text(c.bytes);
        EXPECT_EQ(d.text, c.text) << c.text;
        EXPECT_EQ(d.encoding, c.encoding) << c.text;
    }
}

TEST(file_text, terminal_lines_drop_cr_before_lf_only)
{
    EXPECT_EQ(terminal_lines("a\r\nb\rc\n\r\n"), "a\nb\rc\n\n");
}

TEST(file_text, reads_up_to_the_limit_and_tells_when_there_is_more)
{
    const std::string path = "file_text_test.bin";
    std::string bytes(10000, 'x');
    bytes[5000] = '\0';
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    struct read_case {
        std::size_t limit;
        std::size_t expected_size;
        bool larger;
    };
    const read_case cases[] = {
        {20000, 10000, false}, // room to spare
        {10000, 10000, false}, // exactly the file: nothing more to tell
        {9999, 9999, true},    // one byte short
        {4096, 4096, true},    // a chunk's worth
        {0, 0, true},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.limit);
        std::string got = "stale";
        bool larger = !c.larger;
        ASSERT_TRUE(read_file_bytes(path, got, c.limit, &larger));
        EXPECT_EQ(got, bytes.substr(0, c.expected_size));
        EXPECT_EQ(larger, c.larger);
    }
    std::remove(path.c_str());

    std::string got = "stale";
    bool larger = true;
    EXPECT_FALSE(read_file_bytes(path, got, 100, &larger));
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(larger);
}

#ifndef _WIN32
TEST(file_text, a_device_that_never_ends_is_read_to_the_limit)
{
    std::string got;
    bool larger = false;
    ASSERT_TRUE(read_file_bytes("/dev/zero", got, 1u << 16, &larger));
    EXPECT_EQ(got, std::string(1u << 16, '\0'));
    EXPECT_TRUE(larger);
}
#endif

} // namespace
} // namespace tessaphon_host::session

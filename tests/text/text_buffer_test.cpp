#include "text/text_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace scribbet {
namespace {

TEST(text_buffer, reserve_gives_slack_then_shrinks_past_band)
{
    text_buffer text;
    text.set("abc", no_limit);
    EXPECT_EQ(text.storage().capacity, 20u);
    std::string sixty(60, 'x');
    text.set(sixty.c_str(), no_limit);
    EXPECT_EQ(text.storage().capacity, 77u);
    text.set("", no_limit);
    EXPECT_EQ(text.storage().capacity, 1u);
    EXPECT_STREQ(text.get_text(), "");
}

TEST(text_buffer, reserve_keeps_block_inside_band)
{
    text_buffer text;
    text.set(std::string(33, 'x').c_str(), no_limit); // asks for 34, gets 50
    ASSERT_EQ(text.storage().size, 50u);
    text.set(std::string(40, 'y').c_str(), no_limit);
    EXPECT_EQ(text.storage().size, 50u);
    EXPECT_EQ(text.storage().capacity, 50u);
    EXPECT_EQ(text.get_text(), std::string(40, 'y'));
}

TEST(text_buffer, empty_text_is_static_not_storage)
{
    text_buffer fresh;
    EXPECT_STREQ(fresh.get_text(), "");
    EXPECT_EQ(fresh.storage().data, nullptr);

    text_buffer emptied("abc");
    emptied.set("", no_limit);
    ASSERT_NE(emptied.storage().data, nullptr); // 20 bytes stay: inside the band
    EXPECT_NE(static_cast<const void*>(emptied.get_text()), emptied.storage().data);
    EXPECT_STREQ(emptied.get_text(), "");
    EXPECT_EQ(emptied.length(), 0u);
}

TEST(text_buffer, append_of_empty_source_allocates_slack)
{
    text_buffer text;
    text.append("", no_limit);
    EXPECT_EQ(text.storage().capacity, 17u);
    EXPECT_EQ(text.length(), 0u);
}

TEST(text_buffer, limits_and_null_sources)
{
    text_buffer text("x");
    text.append("abc", 2);
    EXPECT_STREQ(text.get_text(), "xab");
    text.append(nullptr, no_limit);
    EXPECT_STREQ(text.get_text(), "xab");
    text.set("abc", 0);
    EXPECT_EQ(text.length(), 0u);
    EXPECT_STREQ(text.get_text(), "");
    text.set("abc", no_limit);
    text.set(nullptr, no_limit);
    EXPECT_STREQ(text.get_text(), "");
}

TEST(text_buffer, limit_stops_reading_an_unterminated_source)
{
    // Exactly three bytes and no terminator: reading a fourth would be out of bounds.
    auto bytes = std::make_unique<char[]>(3);
    std::memcpy(bytes.get(), "abc", 3);
    EXPECT_EQ(bounded_length(bytes.get(), 3), 3u);
    EXPECT_EQ(bounded_length(bytes.get(), 2), 2u);
    text_buffer text;
    text.set(bytes.get(), 3);
    EXPECT_STREQ(text.get_text(), "abc");
    EXPECT_EQ(bounded_length(nullptr, no_limit), 0u);
}

TEST(text_buffer, bounded_length_across_long_texts)
{
    // Long texts are searched in pieces; the zero and the limit count wherever they fall.
    struct row {
        std::size_t zero_at; // where the terminator stands
        std::uint32_t limit;
        std::uint32_t expected;
    };
    const row rows[] = {
        {70000, no_limit, 70000}, {65535, no_limit, 65535}, {65536, no_limit, 65536},
        {65537, no_limit, 65537}, {70000, 65536, 65536},    {70000, 65537, 65537},
        {70000, 131072, 70000},   {0, no_limit, 0},         {131072, no_limit, 131072},
    };
    for (const row& r : rows) {
        std::string text(r.zero_at, 'a');
        auto bytes = std::make_unique<char[]>(r.zero_at + 1);
        std::memcpy(bytes.get(), text.data(), r.zero_at);
        bytes[r.zero_at] = 0;
        EXPECT_EQ(bounded_length(bytes.get(), r.limit), r.expected) << r.zero_at << " " << r.limit;
    }
}

TEST(text_buffer, bounded_length_at_every_alignment)
{
    // The search goes a block at a time from the first aligned byte: the zero and the limit must
    // count wherever they fall against the blocks, and a zero just past the limit must not.
    alignas(64) char bytes[160];
    for (std::size_t start = 0; start < 32; ++start)
        for (std::size_t zero_at = 0; zero_at < 80; ++zero_at) {
            std::memset(bytes, 'a', sizeof bytes);
            char* text = bytes + start;
            text[zero_at] = 0;
            const std::uint32_t z = static_cast<std::uint32_t>(zero_at);
            const std::uint32_t limits[] = {no_limit, z + 1, z, z > 0 ? z - 1 : 0, z / 2, 0};
            for (std::uint32_t limit : limits)
                EXPECT_EQ(bounded_length(text, limit), std::min(z, limit))
                    << "start " << start << ", zero at " << zero_at << ", limit " << limit;
        }
}

// A set into a buffer that already has the room copies while it looks for the zero: the text,
// the length and the storage must be what a set into a fresh buffer of the same history gives,
// wherever the zero and the limit fall against the source's blocks.
TEST(text_buffer, set_into_kept_room_at_every_alignment)
{
    alignas(64) char bytes[200];
    for (std::size_t start = 0; start < 32; ++start)
        for (std::size_t zero_at = 0; zero_at < 90; zero_at += 3) {
            std::memset(bytes, 'a', sizeof bytes);
            for (std::size_t i = 0; i < sizeof bytes; ++i)
                bytes[i] = static_cast<char>('a' + i % 26);
            char* text = bytes + start;
            text[zero_at] = 0;
            const std::uint32_t z = static_cast<std::uint32_t>(zero_at);
            for (std::uint32_t limit : {z + 5, z, z > 0 ? z - 1 : 0, z / 2, no_limit}) {
                text_buffer kept;
                kept.set(std::string(100, 'k').c_str(), no_limit);
                kept.set(text, limit);
                text_buffer fresh;
                fresh.set(std::string(100, 'k').c_str(), no_limit);
                fresh.set(std::string(text, std::min(z, limit)).c_str(), no_limit);
                EXPECT_EQ(std::string(kept.get_text()), std::string(text, std::min(z, limit)))
                    << "start " << start << ", zero at " << zero_at << ", limit " << limit;
                EXPECT_EQ(kept.length(), std::min(z, limit));
                EXPECT_EQ(kept.storage().size, fresh.storage().size);
                EXPECT_EQ(kept.storage().capacity, fresh.storage().capacity);
            }
        }
}

TEST(text_buffer, swap_exchanges_texts_or_copies_across_growth_modes)
{
    text_buffer a;
    text_buffer b;
    a.set("first text", no_limit);
    b.set(std::string(70, 'b').c_str(), no_limit);
    const std::uint8_t* a_storage = a.storage().data;
    a.swap_with(b);
    EXPECT_EQ(std::string(a.get_text()), std::string(70, 'b'));
    EXPECT_STREQ(b.get_text(), "first text");
    EXPECT_EQ(b.storage().data, a_storage);
    EXPECT_EQ(b.length(), 10u);
    // An empty buffer swaps as well: the other then reads as empty.
    text_buffer empty;
    empty.swap_with(a);
    EXPECT_EQ(empty.length(), 70u);
    EXPECT_STREQ(a.get_text(), "");

    text_buffer exact(growth_mode::exact);
    exact.set("kept", no_limit);
    text_buffer doubling(growth_mode::pow2_fit);
    doubling.set("copied", no_limit);
    exact.swap_with(doubling);
    EXPECT_STREQ(exact.get_text(), "copied");
    EXPECT_STREQ(doubling.get_text(), "copied");
    EXPECT_EQ(exact.storage().mode, growth_mode::exact);
}

TEST(text_buffer, copy_from_matches_set_of_the_text)
{
    // The copy takes the other's length as known; the result and the room must be set's.
    const std::string sources[] = {"", "abc", std::string(60, 'x'), std::string(5, 'y')};
    const std::string targets[] = {"", "abc", std::string(100, 'z'), std::string(40, 'w')};
    for (const std::string& source : sources) {
        for (const std::string& target : targets) {
            text_buffer other(source.c_str());
            text_buffer copied(target.c_str());
            text_buffer set_one(target.c_str());
            copied.copy_from(other);
            set_one.set(other.get_text(), no_limit);
            EXPECT_STREQ(copied.get_text(), source.c_str());
            EXPECT_EQ(copied.length(), source.size());
            EXPECT_EQ(copied.storage().size, set_one.storage().size) << source.size() << " over " << target.size();
        }
    }
    text_buffer self("same");
    self.copy_from(self);
    EXPECT_STREQ(self.get_text(), "same");
}

TEST(text_buffer, own_text_as_source_survives_reallocation)
{
    text_buffer text(std::string(30, 'a').c_str());
    text.append(text.get_text(), no_limit);
    EXPECT_EQ(text.get_text(), std::string(60, 'a'));
    text.set(text.get_text() + 50, no_limit); // the block shrinks under the source
    EXPECT_EQ(text.get_text(), std::string(10, 'a'));
}

TEST(text_buffer, truncate)
{
    text_buffer short_text("abc");
    short_text.truncate(5);
    short_text.truncate(3);
    EXPECT_STREQ(short_text.get_text(), "abc");
    short_text.truncate(1);
    EXPECT_STREQ(short_text.get_text(), "a");
    EXPECT_EQ(short_text.length(), 1u);

    text_buffer long_text(std::string(100, 'z').c_str());
    long_text.truncate(0);
    EXPECT_EQ(long_text.storage().capacity, 1u);
    EXPECT_STREQ(long_text.get_text(), "");
}

TEST(mem_block, size_zero_keeps_storage_only_when_grow_only)
{
    mem_block grow_only(growth_mode::pow2_grow_only);
    grow_only.set_size(10);
    grow_only.set_size(0);
    EXPECT_NE(grow_only.data, nullptr);
    EXPECT_EQ(grow_only.capacity, 16u);
    EXPECT_EQ(grow_only.size, 0u);

    mem_block exact;
    exact.set_size(10);
    exact.set_size(0);
    EXPECT_EQ(exact.data, nullptr);
    EXPECT_EQ(exact.capacity, 0u);
}

TEST(mem_block, power_of_two_capacities)
{
    struct row {
        growth_mode mode;
        std::uint32_t start; // 0: a new block
        std::uint32_t request;
        std::uint32_t capacity;
    };
    const row rows[] = {
        {growth_mode::pow2_fit, 0, 18, 32},        {growth_mode::pow2_fit, 0, 32, 32},
        {growth_mode::pow2_fit, 0, 33, 64},        {growth_mode::pow2_fit, 64, 20, 32},
        {growth_mode::pow2_fit, 64, 10, 16},       {growth_mode::pow2_fit, 64, 100, 128},
        {growth_mode::pow2_grow_only, 64, 10, 64}, {growth_mode::pow2_grow_only, 64, 65, 128},
        {growth_mode::exact, 64, 10, 10},
    };
    for (const row& r : rows) {
        mem_block block(r.mode);
        if (r.start != 0)
            block.set_size(r.start);
        block.set_size(r.request);
        EXPECT_EQ(block.capacity, r.capacity)
            << "mode " << static_cast<int>(r.mode) << ", " << r.start << " -> " << r.request;
        EXPECT_EQ(block.size, r.request);
    }
}

TEST(mem_block, write_past_size_grows_without_clearing_gap)
{
    mem_block block(growth_mode::pow2_grow_only);
    block.write_at("ABCDEFGH", 8, 0);
    block.set_size(0); // storage and its bytes stay
    std::uint8_t* at = block.write_at("xy", 2, 4);
    EXPECT_EQ(block.size, 6u);
    EXPECT_EQ(at, block.data + 4);
    EXPECT_EQ(std::memcmp(block.data, "ABCDxy", 6), 0);

    block.write_at(nullptr, 2, 0); // no source: zeros, and never smaller
    EXPECT_EQ(block.size, 6u);
    EXPECT_EQ(std::memcmp(block.data, "\0\0CDxy", 6), 0);
}

TEST(heap_text, assign)
{
    heap_text text;
    EXPECT_STREQ(text.get(), "");
    text.assign("abc", 2);
    EXPECT_STREQ(text.get(), "ab");
    text.assign("longer text", no_limit);
    EXPECT_STREQ(text.get(), "longer text");
    text.assign(text.get() + 7, no_limit); // its own copy as the source
    EXPECT_STREQ(text.get(), "text");
    text.assign("", no_limit);
    EXPECT_FALSE(text.is_set());
    EXPECT_STREQ(text.get(), "");
    text.assign("x", no_limit);
    text.assign(nullptr, no_limit);
    EXPECT_FALSE(text.is_set());
}

TEST(heap_text, assign_next_to_the_current_text)
{
    // An equal text keeps the copy as it is; a prefix or an extension of it must not pass for it.
    struct row {
        const char* current;
        const char* source;
        std::uint32_t limit;
        const char* expected;
    };
    const row rows[] = {
        {"c:\\now.txt", "c:\\now.txt", no_limit, "c:\\now.txt"},
        {"c:\\now.txt", "c:\\now", no_limit, "c:\\now"},
        {"c:\\now", "c:\\now.txt", no_limit, "c:\\now.txt"},
        {"c:\\now.txt", "c:\\now.txt", 4, "c:\\n"},
        {"abc", "abd", no_limit, "abd"},
    };
    for (const row& r : rows) {
        heap_text text;
        text.assign(r.current, no_limit);
        text.assign(r.source, r.limit);
        EXPECT_STREQ(text.get(), r.expected) << r.current << " then " << r.source;
    }
}

} // namespace
} // namespace scribbet

// The player's playlist outside sessions: entries made from file names, and the playlist kept in
// the profile between runs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/host_files.h"
#include "core/playlist_file.h"
#include "test_support.h"

namespace {

using tags = std::vector<std::pair<std::string, std::string>>;

// The escapes of the host's line-based files (the playlist, a session's messages): each text comes
// back unchanged, and only the chosen extra character is escaped besides the four controls.
TEST(host_files, escaped_texts_come_back_and_escape_only_what_they_are_asked_to)
{
    using namespace std::string_literals;
    struct escape_case {
        std::string text;
        char also;
        std::string expected;
    };
    const escape_case cases[] = {
        {"plain", '\0', "plain"},
        {"a\tb\nc\rd\\e", '\0', "a\\tb\\nc\\rd\\\\e"},
        {"x=y \"q\"", '=', "x\\=y \"q\""},
        {"x=y \"q\"", '"', "x=y \\\"q\\\""},
        // No extra character means none: a zero byte in the text stays as it is.
        {"a\0b"s, '\0', "a\0b"s},
        {"", '=', ""},
    };
    for (const escape_case& c : cases) {
        EXPECT_EQ(tessaphon_host::escaped(c.text, c.also), c.expected) << c.text;
        EXPECT_EQ(tessaphon_host::unescaped(c.expected), c.text) << c.text;
    }
    // A backslash at the very end has nothing to escape and stays.
    EXPECT_EQ(tessaphon_host::unescaped("end\\"), "end\\");
}

TEST(playlist_file, a_file_gets_its_tags_from_its_name_and_folder)
{
    struct name_case {
        const char* path;
        tags expected;
    };
    const name_case cases[] = {
        {"C:\\Music\\Harbour Lights\\03 Kestrel Bay - Low Tide.mp3",
         {{"tracknumber", "03"}, {"artist", "Kestrel Bay"}, {"title", "Low Tide"}, {"album", "Harbour Lights"}}},
        {"/music/mix/12. Salt Roads.flac", {{"tracknumber", "12"}, {"title", "Salt Roads"}, {"album", "mix"}}},
        {"/music/Band - Song.ogg", {{"artist", "Band"}, {"title", "Song"}, {"album", "music"}}},
        // A drive's root is no album; a name of digits alone is a title.
        {"C:\\2001.mp3", {{"title", "2001"}}},
        {"voice memo", {{"title", "voice memo"}}},
    };
    for (const name_case& c : cases) {
        tessaphon_host::track t = tessaphon_host::track_from_file(c.path);
        EXPECT_EQ(t.path, c.path);
        EXPECT_EQ(t.tags, c.expected) << c.path;
        EXPECT_EQ(t.length_seconds, tessaphon_host::simulated_length_seconds);
    }
}

TEST(playlist_file, kept_playlist_reads_back_as_written)
{
    test_support::scratch_folder scratch{"host-playlist"};
    std::vector<tessaphon_host::track> tracks = tessaphon_host::demo_playlist();
    tracks.push_back({"C:\\odd\\tab\there.mp3", 61.5, {{"title", "line\none\\two\r"}, {"x=y", "a=b"}}, 0});
    std::string file = scratch.file("tessaphon.playlist");
    std::string error;
    ASSERT_TRUE(tessaphon_host::write_playlist(file, tracks, error)) << error;
    tessaphon_host::playlist_reading reading = tessaphon_host::read_playlist(file);
    ASSERT_TRUE(reading.whole()) << reading.error;
    const std::vector<tessaphon_host::track>& back = reading.tracks;
    ASSERT_EQ(back.size(), tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        EXPECT_EQ(back[i].path, tracks[i].path);
        EXPECT_EQ(back[i].length_seconds, tracks[i].length_seconds);
        EXPECT_EQ(back[i].tags, tracks[i].tags);
    }
}

TEST(playlist_file, a_line_that_is_no_entry_is_passed_over_and_named)
{
    test_support::scratch_folder scratch{"host-playlist-bad"};
    std::string file = scratch.file("tessaphon.playlist");
    tessaphon_host::playlist_reading none = tessaphon_host::read_playlist(file);
    EXPECT_TRUE(none.missing); // none kept yet
    EXPECT_FALSE(none.whole());
    using namespace std::string_literals;
    const std::string damaged[] = {"a.mp3\t10\nb.mp3\tlong\nc.mp3\t1\n", "a.mp3\t10\nb.mp3\t10\tnotag\nc.mp3\t1\n",
                                   "a.mp3\t10\n\t10\nc.mp3\t1\n", "a.mp3\t10\nb\0.mp3\t10\nc.mp3\t1\n"s};
    for (const std::string& text : damaged) {
        std::ofstream(file, std::ios::binary) << text;
        tessaphon_host::playlist_reading r = tessaphon_host::read_playlist(file);
        EXPECT_FALSE(r.missing);
        EXPECT_FALSE(r.whole());
        EXPECT_EQ(r.skipped, std::vector<int>{2}) << text;
        ASSERT_EQ(r.tracks.size(), 2u) << text;
        EXPECT_EQ(r.tracks[0].path, "a.mp3");
        EXPECT_EQ(r.tracks[1].path, "c.mp3");
    }
}

} // namespace

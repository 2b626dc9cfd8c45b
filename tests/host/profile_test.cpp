// What the profile holds is never lost: a playlist that does not read whole is read as far as it
// goes, said on the console, kept as a copy and not written over unasked; a file far too large is
// refused without reading it; one player holds a profile at a time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/host_app.h"
#include "core/playlist_file.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

using tessaphon_host::host_app;
using tessaphon_host::host_options;
using tessaphon_host::track;
namespace fs = std::filesystem;

// A file of that size that holds nothing on disk: the size is the test, not the bytes.
bool make_sparse(const std::string& path, std::uint64_t size)
{
#ifdef _WIN32
    HANDLE f = CreateFileW(fs::u8path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    bool ok = SetFilePointerEx(f, at, nullptr, FILE_BEGIN) && SetEndOfFile(f);
    CloseHandle(f);
    return ok;
#else
    std::ofstream(path, std::ios::binary).close();
    return truncate(path.c_str(), static_cast<off_t>(size)) == 0;
#endif
}

void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(fs::u8path(path), std::ios::binary) << bytes;
}

std::string utf16le_with_mark(const std::string& ascii)
{
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

std::vector<std::string> paths_of(const std::vector<track>& tracks)
{
    std::vector<std::string> out;
    for (const track& t : tracks)
        out.push_back(t.path);
    return out;
}

std::string console_text(const host_app& app)
{
    std::string out;
    for (const tessaphon_host::log_entry& e : app.console().lines())
        out += e.message + "\n";
    return out;
}

host_options in(const std::string& profile)
{
    host_options o;
    o.profile_dir = profile;
    o.echo_console = false;
    return o;
}

// Fifty entries, "C:\m\<n>.mp3", one a line.
std::string fifty_lines()
{
    std::string text;
    for (int i = 1; i <= 50; ++i)
        text += "C:\\\\m\\\\" + std::to_string(i) + ".mp3\t" + std::to_string(100 + i) + ".000\tartist=A\n";
    return text;
}

std::vector<std::string> fifty_paths_but(int line)
{
    std::vector<std::string> out;
    for (int i = 1; i <= 50; ++i)
        if (i != line)
            out.push_back("C:\\m\\" + std::to_string(i) + ".mp3");
    return out;
}

std::vector<std::string> demo_paths()
{
    return paths_of(tessaphon_host::demo_playlist());
}

TEST(profile, a_playlist_that_does_not_read_whole_loses_nothing)
{
    std::string fifty = fifty_lines();
    const std::string line_17 = "C:\\\\m\\\\17.mp3\t117.000";
    std::string one_bad = fifty;
    one_bad.replace(one_bad.find(line_17), line_17.size(), "C:\\\\m\\\\17.mp3\tlong");
    std::string junk = "\x89PNG\r\n\x1a\n";
    for (int i = 0; i < 64; ++i)
        junk += static_cast<char>((i * 37) % 256);
    struct playlist_case {
        const char* name;
        std::string bytes;
        std::vector<std::string> paths; // what the player has after the start
        std::vector<std::string> said;  // pieces of the console's note ({} for none)
        bool copied;                    // a copy of the file is kept beside it
    };
    const playlist_case cases[] = {
        {"one bad line of fifty",
         one_bad,
         fifty_paths_but(17),
         {"line 17 is not a playlist entry", "49 entries read"},
         true},
        {"cut short in a path",
         "a.mp3\t10\nb.mp3\t20\nc.mp",
         {"a.mp3", "b.mp3"},
         {"line 3 is", "2 entries read"},
         true},
        {"cut short in a tag", "a.mp3\t10\nb.mp3\t20\tart", {"a.mp3"}, {"line 2 is"}, true},
        {"UTF-16 with its mark",
         utf16le_with_mark("a.mp3\t10\r\nb.mp3\t20\r\n"),
         {"a.mp3", "b.mp3"},
         {"UTF-16", "2 entries read"},
         true},
        {"junk", junk, demo_paths(), {"0 entries read", "the demo tracks play instead"}, true},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF"
         "a.mp3\t10\nb.mp3\t20\n",
         {"a.mp3", "b.mp3"},
         {},
         false},
        {"whole", "a.mp3\t10\n", {"a.mp3"}, {}, false},
    };
    for (const playlist_case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::scratch_folder scratch{"profile-playlist"};
        const std::string profile = test_support::utf8(scratch.path());
        const std::string file = scratch.file(tessaphon_host::playlist_file_name);
        write_bytes(file, c.bytes);
        {
            host_app app(in(profile));
            app.restore_playlist();
            EXPECT_EQ(paths_of(app.player().playlist()), c.paths);
            std::string said = console_text(app);
            for (const std::string& piece : c.said)
                EXPECT_NE(said.find(piece), std::string::npos) << said;
            if (c.said.empty()) {
                EXPECT_EQ(said, "");
            }
            EXPECT_EQ(fs::exists(fs::u8path(file + ".kept")), c.copied);
            if (c.copied) {
                EXPECT_EQ(test_support::file_text(file + ".kept"), c.bytes);
            }
            // Nothing changed: a file that did not read whole stays as it was.
            EXPECT_TRUE(app.keep_playlist());
        }
        if (c.copied) {
            EXPECT_EQ(test_support::file_text(file), c.bytes);
        } else {
            EXPECT_EQ(paths_of(tessaphon_host::read_playlist(file).tracks), c.paths) << "written back in its form";
        }

        // The person adds an entry: now the playlist is written, the copy stays.
        {
            host_app app(in(profile));
            app.restore_playlist();
            app.player().add_track({"added.mp3", 5, {}, 0});
            EXPECT_TRUE(app.keep_playlist());
        }
        std::vector<std::string> expected = c.paths;
        expected.push_back("added.mp3");
        tessaphon_host::playlist_reading back = tessaphon_host::read_playlist(file);
        EXPECT_TRUE(back.whole());
        EXPECT_EQ(paths_of(back.tracks), expected);
        if (c.copied) {
            EXPECT_EQ(test_support::file_text(file + ".kept"), c.bytes);
        }
    }
}

// A second start over the same damaged file keeps one copy, not one a start.
TEST(profile, the_same_damaged_playlist_is_copied_once)
{
    test_support::scratch_folder scratch{"profile-copy-once"};
    const std::string file = scratch.file(tessaphon_host::playlist_file_name);
    write_bytes(file, "a.mp3\t10\nbad\n");
    for (int start = 0; start < 2; ++start) {
        host_app app(in(test_support::utf8(scratch.path())));
        app.restore_playlist();
        EXPECT_TRUE(app.keep_playlist());
    }
    EXPECT_TRUE(fs::exists(fs::u8path(file + ".kept")));
    EXPECT_FALSE(fs::exists(fs::u8path(file + ".kept-2")));
}

// Far too large to be a playlist or a settings file: refused by its size, without reading it, and
// kept; the player starts with the demo tracks and the component with its defaults.
TEST(profile, files_far_too_large_are_refused_and_kept)
{
    test_support::scratch_folder scratch{"profile-large"};
    const std::string profile = test_support::utf8(scratch.path());
    const std::string playlist = scratch.file(tessaphon_host::playlist_file_name);
    const std::string settings = scratch.file("scribbet.settings");
    const std::uint64_t playlist_size = 300ull << 20;
    const std::uint64_t settings_size = 2560ull << 20;
    ASSERT_TRUE(make_sparse(playlist, playlist_size));
    ASSERT_TRUE(make_sparse(settings, settings_size));
    {
        host_app app(in(profile));
        std::string error;
        ASSERT_TRUE(app.load(test_support::utf8(test_support::component_path()), &error)) << error;
        EXPECT_TRUE(app.components().stored_settings().empty()) << "the component starts with its defaults";
        app.restore_playlist();
        EXPECT_EQ(paths_of(app.player().playlist()), demo_paths());
        std::string said = console_text(app);
        EXPECT_NE(said.find("300 MB"), std::string::npos) << said;
        EXPECT_NE(said.find("2.5 GB"), std::string::npos) << said;
        app.start();
        EXPECT_TRUE(app.keep_playlist());
        EXPECT_EQ(fs::file_size(fs::u8path(playlist)), playlist_size) << "not written over unasked";
        EXPECT_TRUE(app.shutdown());
    }
    // The settings were saved: the old file went aside first, whole.
    EXPECT_EQ(fs::file_size(fs::u8path(settings + ".kept")), settings_size);
    EXPECT_LT(fs::file_size(fs::u8path(settings)), 1u << 20);
    EXPECT_FALSE(fs::exists(fs::u8path(playlist + ".kept"))) << "no copy of 300 MB";

    // A changed playlist is written; the large file goes aside instead of under it.
    {
        host_app app(in(profile));
        app.restore_playlist();
        app.player().add_track({"added.mp3", 5, {}, 0});
        EXPECT_TRUE(app.keep_playlist());
    }
    EXPECT_EQ(fs::file_size(fs::u8path(playlist + ".kept")), playlist_size);
    EXPECT_EQ(tessaphon_host::read_playlist(playlist).tracks.size(), demo_paths().size() + 1);
}

// One player per profile: the second is told, and told where to go; the lock goes with its holder,
// and a lock file a crashed player left behind holds nothing.
TEST(profile, one_player_holds_a_profile)
{
    test_support::scratch_folder scratch{"profile-lock"};
    const std::string profile = test_support::utf8(scratch.path());
    std::string error;
    {
        tessaphon_host::profile_lock first;
        ASSERT_TRUE(first.take(profile, error)) << error;
        tessaphon_host::profile_lock second;
        EXPECT_FALSE(second.take(profile, error));
        EXPECT_NE(error.find("in use"), std::string::npos) << error;
        EXPECT_NE(error.find("--profile"), std::string::npos) << error;
        EXPECT_FALSE(second.held());
    }
    tessaphon_host::profile_lock after;
    EXPECT_TRUE(after.take(profile, error)) << error;
    EXPECT_TRUE(after.held());

    test_support::scratch_folder crashed{"profile-lock-crashed"};
    write_bytes(crashed.file(tessaphon_host::lock_file_name), "left behind");
    tessaphon_host::profile_lock again;
    EXPECT_TRUE(again.take(test_support::utf8(crashed.path()), error)) << error;
}

} // namespace

// Overwrite mode with the file replaced in one step: the same bytes as the in-place write, a new
// file in the old one's place, nothing else left in the folder, and the in-place write whenever
// the new file cannot be made or put in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/output_file.h"
#include "engine_fixture.h"
#include "file_contents.h"
#include "settings/component_settings.h"
#include "utf8api/utf8api_options.h"

#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "child_process.h"
#else
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "posix/posix_system.h"
#endif

using namespace engine_test;
namespace fs = std::filesystem;
namespace st = scribbet::settings;

namespace {

class replace_in_one_step : public engine_fixture {
protected:
    void SetUp() override
    {
        engine_fixture::SetUp();
        scribbet::output_text.set("N\xC3\xA9", scribbet::no_limit);
        st::replace_in_one_step.set_value(1);
    }

    // A write that went through: these bytes, nothing reported, recorded, and the folder holding
    // the output file and nothing else.
    void expect_written(const bytes& expected) { expect_written(output(), expected); }
    void expect_written(const fs::path& path, const bytes& expected)
    {
        EXPECT_EQ(hex(file_bytes(path)), hex(expected));
        EXPECT_TRUE(host.console.lines.empty()) << host.console.lines.front().message;
        EXPECT_STREQ(scribbet::last_written_text.get_text(), "N\xC3\xA9");
        EXPECT_EQ(st::last_file_written.get(), utf8_path(path));
        EXPECT_EQ(names_in(path.parent_path()), std::vector<std::string>{utf8_path(path.filename())});
    }

    void forget_last_write()
    {
        host.console.lines.clear();
        scribbet::last_written_text.set("", scribbet::no_limit);
        st::last_file_written.set_value("");
    }
};

TEST_F(replace_in_one_step, every_mode_and_encoding_writes_the_bytes_of_the_in_place_write)
{
    for (int unicode : {1, 0}) {
        for (std::int32_t format : {0, 1, 2}) {
            SCOPED_TRACE(std::string(unicode ? "UTF-16 names, " : "ANSI names, ") + "file_format " +
                         std::to_string(format));
            utf8api_set_unicode(unicode);
            st::file_format.set_value(format);
            write_file(output(), to_bytes("older and longer content"));
            const auto before = file_identity(output());
            forget_last_write();

            scribbet::write_output_file(0);
            expect_written(cat({mark_of[format], text_of[format]}));
            const auto replaced = file_identity(output());
            EXPECT_NE(replaced, before) << "overwrite wrote in place";

            // Append mode is today's write, into the same file.
            forget_last_write();
            scribbet::write_output_file(1);
            expect_written(cat({mark_of[format], text_of[format], separator_of[format], text_of[format]}));
            EXPECT_EQ(file_identity(output()), replaced) << "append replaced the file";

            // And with the option off, overwrite writes in place as it always has.
            st::replace_in_one_step.set_value(0);
            forget_last_write();
            scribbet::write_output_file(0);
            expect_written(cat({mark_of[format], text_of[format]}));
            EXPECT_EQ(file_identity(output()), replaced) << "the option off still replaced the file";
            st::replace_in_one_step.set_value(1);
        }
    }
}

TEST_F(replace_in_one_step, a_missing_file_is_made_and_an_empty_text_leaves_the_mark)
{
    st::file_format.set_value(2);
    scribbet::write_output_file(0);
    expect_written(cat({mark_of[2], text_of[2]}));
    scribbet::output_text.set("", scribbet::no_limit);
    scribbet::write_output_file(0);
    EXPECT_EQ(hex(file_bytes(output())), hex(mark_of[2]));
    EXPECT_EQ(scribbet::last_written_text.length(), 0u);
    EXPECT_EQ(names_in(folder()), std::vector<std::string>{"out.txt"});
}

#ifdef _WIN32

// A reader that holds the file open without sharing its deletion (hold_file.exe). Held through
// the whole write, the replace is refused every time and the text is written in place; let go
// while the writer tries again, the file is put in place after all. Either way the write lands,
// whole, with nothing left beside it; which way it went is counted.
TEST_F(replace_in_one_step, a_reader_without_delete_sharing_never_stops_the_write)
{
    {
        write_file(output(), to_bytes("older and longer content"));
        const auto before = file_identity(output());
        test_support::file_held_elsewhere reader(output(), L"no-delete-share");
        ASSERT_TRUE(reader.held());
        forget_last_write();
        scribbet::write_output_file(0);
        expect_written(text_of[0]);
        EXPECT_EQ(file_identity(output()), before) << "replaced although the reader held it throughout";
    }

    int after_retry = 0, in_place = 0;
    const int let_go_after_ms[] = {0, 0, 1, 1, 2, 2, 3, 4, 5, 6, 8, 10, 15, 20};
    for (int ms : let_go_after_ms) {
        SCOPED_TRACE("let go after " + std::to_string(ms) + " ms");
        write_file(output(), to_bytes("older and longer content"));
        const auto before = file_identity(output());
        test_support::file_held_elsewhere reader(output(), L"no-delete-share");
        ASSERT_TRUE(reader.held());
        forget_last_write();
        std::thread letting_go([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            reader.release();
        });
        scribbet::write_output_file(0);
        letting_go.join();
        expect_written(text_of[0]);
        (file_identity(output()) == before ? in_place : after_retry) += 1;
    }
    std::printf("[ figures  ] reader without delete sharing, let go during the write: %d of %zu put in place after a "
                "retry, %d written in place\n",
                after_retry, std::size(let_go_after_ms), in_place);
}

// A read-only, hidden or system file was made so by its user: with the option on it is written
// exactly as with the option off, in place, never swapped for a plain new file. (How the in-place
// write fares depends on the user: for the superuser under Wine a read-only file takes it.)
TEST_F(replace_in_one_step, a_file_with_attributes_of_its_own_is_written_as_without_the_option)
{
    struct outcome {
        std::string contents;
        std::vector<std::int32_t> errors;
        std::string recorded;
        bool same_file;
        DWORD attributes;
        std::vector<std::string> names;
    };
    const std::wstring name = output().wstring();
    auto write_with = [&](DWORD attributes, std::int32_t option) {
        SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
        write_file(output(), to_bytes("kept"));
        SetFileAttributesW(name.c_str(), attributes);
        const auto before = file_identity(output());
        forget_last_write();
        st::replace_in_one_step.set_value(option);
        scribbet::write_output_file(0);
        return outcome{hex(file_bytes(output())),        error_codes(),
                       st::last_file_written.get(),      file_identity(output()) == before,
                       GetFileAttributesW(name.c_str()), names_in(folder())};
    };
    for (DWORD attributes : {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM}) {
        for (int unicode : {1, 0}) {
            SCOPED_TRACE("attributes " + std::to_string(attributes) + (unicode ? ", UTF-16 names" : ", ANSI names"));
            utf8api_set_unicode(unicode);
            const outcome in_place = write_with(attributes, 0);
            const outcome with_option = write_with(attributes, 1);
            EXPECT_TRUE(with_option.same_file) << "replaced by a new file";
            EXPECT_EQ(with_option.attributes, in_place.attributes);
            EXPECT_NE(with_option.attributes & attributes, 0u);
            EXPECT_EQ(with_option.contents, in_place.contents);
            EXPECT_EQ(with_option.errors, in_place.errors);
            EXPECT_EQ(with_option.recorded, in_place.recorded);
            EXPECT_EQ(with_option.names, std::vector<std::string>{"out.txt"});
        }
    }
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
}

#else

// Replaces refused through the seam, as a reader holding the file would refuse them on Windows.
struct refusal_case {
    const char* name;
    std::uint32_t refusals;
    int held;
    bool replaced; // false: written in place after all
    std::uint64_t min_calls, max_calls;
    std::uint64_t stall_us = 0; // between two readings of the clock, as on a busy machine
};

const refusal_case refusal_cases[] = {
    {"held for two tries: the third puts it in place", 2, 1, true, 3, 3},
    {"held throughout: written in place after a bounded number of tries", 1000, 1, false, 2, 201},
    {"refused outright: written in place at once", 1000, 0, false, 1, 1},
    // The writer's time runs out between its first try and its first look at the clock: it still
    // tries again before it gives up.
    {"held for two tries on a busy machine: the third still puts it in place", 2, 1, true, 3, 3, 1000000},
    {"held throughout on a busy machine: written in place", 1000, 1, false, 2, 201, 1000000},
};

TEST_F(replace_in_one_step, a_refused_replace_is_tried_again_only_while_held_then_written_in_place)
{
    for (const refusal_case& c : refusal_cases) {
        SCOPED_TRACE(c.name);
        write_file(output(), to_bytes("older and longer content"));
        const auto before = file_identity(output());
        forget_last_write();
        posix_refuse_replaces(c.refusals, c.held);
        posix_stall_monotonic_clock(c.stall_us);
        const std::uint64_t calls_before = posix_replace_calls();

        scribbet::write_output_file(0);

        const std::uint64_t calls = posix_replace_calls() - calls_before;
        posix_stall_monotonic_clock(0);
        posix_refuse_replaces(0, 0);
        expect_written(text_of[0]);
        EXPECT_EQ(file_identity(output()) != before, c.replaced);
        EXPECT_GE(calls, c.min_calls);
        EXPECT_LE(calls, c.max_calls);
    }
}

TEST_F(replace_in_one_step, no_room_for_a_new_file_beside_it_writes_in_place)
{
    // A name as long as a name may be: the new file's longer name cannot be made.
    fs::path longest = folder() / (std::string(251, 'n') + ".txt");
    use_output(longest);
    write_file(longest, to_bytes("older"));
    const auto before = file_identity(longest);
    forget_last_write();
    scribbet::write_output_file(0);
    expect_written(longest, text_of[0]);
    EXPECT_EQ(file_identity(longest), before);
    fs::remove(longest);

    // A folder where no file may be created; the superuser creates files anywhere.
    fs::path locked = folder() / "locked";
    fs::create_directories(locked);
    use_output(locked / "out.txt");
    write_file(locked / "out.txt", to_bytes("older"));
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    if (access(locked.c_str(), W_OK) == 0) {
        std::printf("[ skipped  ] folder without create rights: not possible for this user\n");
    } else {
        forget_last_write();
        scribbet::write_output_file(0);
        expect_written(locked / "out.txt", text_of[0]);
    }
    fs::permissions(locked, fs::perms::owner_all);
}

// The new file takes fewer bytes than the text needs: the failed write is reported, nothing is
// recorded and the old file stays whole, rather than being emptied by a write in place that
// would fail the same way.
TEST_F(replace_in_one_step, a_failed_write_of_the_new_file_keeps_the_old_one_whole)
{
    write_file(output(), to_bytes("kept"));
    const auto before = file_identity(output());
    scribbet::last_written_text.set("earlier", scribbet::no_limit);
    st::last_file_written.set_value("earlier.txt");
    st::file_format.set_value(2);

    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 3;
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    scribbet::write_output_file(0);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(error_codes(), std::vector<std::int32_t>{1});
    EXPECT_STREQ(scribbet::last_written_text.get_text(), "earlier");
    EXPECT_STREQ(st::last_file_written.get(), "earlier.txt");
    EXPECT_EQ(hex(file_bytes(output())), hex(to_bytes("kept")));
    EXPECT_EQ(file_identity(output()), before);
    EXPECT_EQ(names_in(folder()), std::vector<std::string>{"out.txt"});
}

#endif

} // namespace

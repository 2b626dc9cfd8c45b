// Overwrite mode with the file replaced in one step: the same bytes as the in-place write, a new
// file in the old one's place, nothing else left in the folder, and the in-place write whenever
// the new file cannot be made or put in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/held_writes.h"
#include "engine/output_file.h"
#include "engine/update_cycle.h"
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
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "virtual_system/test_interface.h"
#endif

using namespace engine_test;
namespace fs = std::filesystem;
namespace st = scribbet::settings;

namespace {

// How many names the file has, asked of the system (the runtime's own answer is 1 on Windows).
std::uint64_t link_count(const fs::path& path)
{
#ifdef _WIN32
    HANDLE file = CreateFileW(path.wstring().c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    BOOL ok = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return ok ? info.nNumberOfLinks : 0;
#else
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_nlink) : 0;
#endif
}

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

    void TearDown() override
    {
#ifndef _WIN32
        posix_refuse_replaces(0, 0);
        posix_refuse_removes(0);
#endif
        // Nothing waits into the next test.
        scribbet::finish_held_writes();
        engine_fixture::TearDown();
    }

    // Still the old file, nothing recorded, the new text waiting beside it.
    void expect_waiting(const bytes& old_contents, const std::optional<std::uint64_t>& old_identity)
    {
        EXPECT_EQ(hex(file_bytes(output())), hex(old_contents));
        EXPECT_EQ(file_identity(output()), old_identity);
        EXPECT_STREQ(scribbet::last_written_text.get_text(), "");
        EXPECT_STREQ(st::last_file_written.get(), "");
        EXPECT_EQ(names_in(folder()).size(), 2u);
        EXPECT_NE(scribbet::current_retry_timer_id(), 0u);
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
        for (std::int32_t format : {0, 1, 2, 3}) {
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

// A second name of the same file: replacing would split the two, so the file is written in
// place and both names read the new text.
TEST_F(replace_in_one_step, a_file_with_a_second_name_is_written_in_place)
{
    write_file(output(), to_bytes("older and longer content"));
    const fs::path other = folder() / "other.txt";
    fs::create_hard_link(output(), other);
    const auto before = file_identity(output());
    forget_last_write();

    scribbet::write_output_file(0);

    EXPECT_EQ(hex(file_bytes(output())), hex(text_of[0]));
    EXPECT_EQ(hex(file_bytes(other)), hex(text_of[0]));
    EXPECT_EQ(file_identity(output()), before);
    EXPECT_EQ(link_count(output()), 2u);
    EXPECT_STREQ(scribbet::last_written_text.get_text(), "N\xC3\xA9");
    EXPECT_TRUE(host.console.lines.empty());
}

// What a stale new file's name may be: another process's or another copy's, and what stands in it.
enum class entry_kind { plain, second_name, link_elsewhere, folder };

struct sweep_case {
    const char* what;
    std::string name;
    entry_kind kind;
    bool old; // last written an hour ago, else just now
    bool removed;
};

#ifdef _WIN32
bool link_there(const fs::path& link)
{
    return fs::exists(fs::symlink_status(link));
}
bool link_gone(const fs::path& link)
{
    return !link_there(link);
}

// Runs a Unix program on the Unix name of `path`, as Wine starts a Unix program, and waits until
// `done` says it has had its effect: Wine's own calls neither make a symbolic link nor remove one
// (DeleteFileW follows it to its target).
bool run_unix_on(const wchar_t* program, const std::wstring& arguments, const fs::path& path,
                 bool (*done)(const fs::path&))
{
    using unix_name_fn = char*(CDECL*)(const wchar_t*);
    auto unix_name = reinterpret_cast<unix_name_fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unix_name == nullptr)
        return false;
    char* unix_path = unix_name(path.wstring().c_str());
    if (unix_path == nullptr)
        return false;
    std::wstring command = std::wstring(program) + L" " + arguments + L" \"" + fs::u8path(unix_path).wstring() + L"\"";
    HeapFree(GetProcessHeap(), 0, unix_path);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const std::wstring image = std::wstring(L"Z:\\bin\\") + program;
    if (!CreateProcessW(image.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int waited = 0; waited < 5000 && !done(path); waited += 10)
        Sleep(10);
    return done(path);
}
#endif

// A symbolic link at `link` to `target` (relative to the link's folder). Elsewhere than on a
// system with such links there is nothing to test.
bool make_symlink(const std::string& target, const fs::path& link)
{
#ifdef _WIN32
    return run_unix_on(L"ln", L"-s \"" + fs::u8path(target).wstring() + L"\"", link, link_there);
#else
    std::error_code failed;
    fs::create_symlink(target, link, failed);
    return !failed;
#endif
}

// Removes the link itself, never its target, so that the scratch folder can go whole: the
// folder's removal under Wine would delete the target through the link and then leave the link
// dangling, a folder that no later run can clear.
void remove_symlink(const fs::path& link)
{
#ifdef _WIN32
    if (link_there(link))
        run_unix_on(L"rm", L"-f", link, link_gone);
#else
    std::error_code ignored;
    fs::remove(link, ignored);
#endif
}

// Last written an hour ago (the runtime sets no time on a folder under Wine: the system does).
void make_old(const fs::path& path)
{
#ifdef _WIN32
    HANDLE entry = CreateFileW(path.wstring().c_str(), FILE_WRITE_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(entry, INVALID_HANDLE_VALUE);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
    t.QuadPart -= 36000000000ull;
    FILETIME then{t.LowPart, t.HighPart};
    EXPECT_TRUE(SetFileTime(entry, nullptr, nullptr, &then));
    CloseHandle(entry);
#else
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
#endif
}

// The sweep at the first one-step write to a file removes a new file that an ended writer left
// beside it, and nothing else: not a link (whose target lies elsewhere), not a file with a second
// name or a folder, not a name this writer never makes, not a running process's file, not a file
// written just now (another copy of the library in this process, or a process of another Wine
// prefix with this process's id, may be using it).
TEST_F(replace_in_one_step, the_sweep_removes_only_stale_new_files_of_ended_writers)
{
    char own[16];
#ifdef _WIN32
    std::snprintf(own, sizeof own, "%lx", GetCurrentProcessId());
#else
    std::snprintf(own, sizeof own, "%x", static_cast<unsigned>(getpid()));
#endif
    // No system hands out this process id; no copy of the library draws these bits but by chance.
    const std::string ended = std::string("np.txt.~scribbet-7fff0-"), copy = "1234abcd";
    // Each row has a serial of its own: on Windows two names that differ in case alone are one.
    std::vector<sweep_case> cases = {
        {"an ended process's", ended + copy + "-1.tmp", entry_kind::plain, true, true},
        {"an ended process's, written just now", ended + copy + "-2.tmp", entry_kind::plain, false, false},
        {"a predecessor's with this process's id", std::string("np.txt.~scribbet-") + own + "-" + copy + "-1.tmp",
         entry_kind::plain, true, true},
        {"another copy's in this process, or another prefix's",
         std::string("np.txt.~scribbet-") + own + "-" + copy + "-2.tmp", entry_kind::plain, false, false},
        {"a link to a file elsewhere", ended + copy + "-3.tmp", entry_kind::link_elsewhere, true, false},
        {"a file with a second name", ended + copy + "-4.tmp", entry_kind::second_name, true, false},
        {"a folder", ended + copy + "-5.tmp", entry_kind::folder, true, false},
        {"process 0", "np.txt.~scribbet-0-" + copy + "-1.tmp", entry_kind::plain, true, false},
        {"serial 0", "np.txt.~scribbet-ffffffff-" + copy + "-0.tmp", entry_kind::plain, true, false},
        {"a leading zero", "np.txt.~scribbet-07fff0-" + copy + "-1.tmp", entry_kind::plain, true, false},
        {"nine digits", "np.txt.~scribbet-17fff0000-" + copy + "-1.tmp", entry_kind::plain, true, false},
        {"seven digits of the copy", ended + "234abcd-1.tmp", entry_kind::plain, true, false},
        {"capitals", "np.txt.~scribbet-7FFF0-" + copy + "-6.tmp", entry_kind::plain, true, false},
        {"no copy", ended + "1.tmp", entry_kind::plain, true, false},
        {"another file's", "other.txt.~scribbet-7fff0-" + copy + "-1.tmp", entry_kind::plain, true, false},
        {"a longer file name's", "xnp.txt.~scribbet-7fff0-" + copy + "-1.tmp", entry_kind::plain, true, false},
        {"more after it", ended + copy + "-1.tmp.bak", entry_kind::plain, true, false},
        // Listed by the system's pattern, which matches any middle: only the name check tells.
        {"another .tmp after it", ended + copy + "-1.tmp.tmp", entry_kind::plain, true, false},
        {"a capital suffix", ended + copy + "-7.TMP", entry_kind::plain, true, false},
    };
    char running[16];
#ifdef _WIN32
    // A program of this prefix that runs until the test ends.
    test_support::child_process other(L"hold_file.exe", {(folder() / "held-elsewhere").wstring(), L"co-writer"});
    ASSERT_EQ(other.read_some(4), "held");
    std::snprintf(running, sizeof running, "%lx", other.id());
#else
    std::snprintf(running, sizeof running, "%x", static_cast<unsigned>(getppid()));
#endif
    cases.push_back({"a running process's", std::string("np.txt.~scribbet-") + running + "-" + copy + "-1.tmp",
                     entry_kind::plain, true, false});
    const fs::path out = folder() / "out";
    const fs::path victim = folder() / "victim" / "thesis.doc";
    fs::create_directories(out);
    fs::create_directories(victim.parent_path());
    use_output(out / "np.txt");
    write_file(victim, to_bytes("a thesis"));
    make_old(victim);

    std::vector<std::string> expected = {"np.txt"};
    for (const sweep_case& c : cases) {
        const fs::path path = out / c.name;
        switch (c.kind) {
        case entry_kind::plain:
            write_file(path, to_bytes("someone's"));
            break;
        case entry_kind::second_name:
            write_file(path, to_bytes("someone's"));
            fs::create_hard_link(path, folder() / "second-name");
            break;
        case entry_kind::link_elsewhere:
            if (!make_symlink("../victim/thesis.doc", path)) {
                std::printf("[ skipped  ] %s: no symbolic link can be made here\n", c.what);
                continue;
            }
            break;
        case entry_kind::folder:
            fs::create_directory(path);
            break;
        }
        if (c.old && c.kind != entry_kind::link_elsewhere)
            make_old(path);
        if (!c.removed)
            expected.push_back(c.name);
    }
    std::sort(expected.begin(), expected.end());

    scribbet::write_output_file(0);

    EXPECT_EQ(names_in(out), expected);
    EXPECT_EQ(hex(file_bytes(victim)), hex(to_bytes("a thesis"))) << "the link's target";
    EXPECT_EQ(hex(file_bytes(folder() / "second-name")), hex(to_bytes("someone's")));
    for (const sweep_case& c : cases)
        if (c.kind == entry_kind::link_elsewhere)
            remove_symlink(out / c.name);
}

// The listing's pattern takes * alone as wild: brackets and the like in the output file's own name
// stand for themselves, so a new file beside such a name is found like any other.
TEST_F(replace_in_one_step, new_files_beside_a_name_with_pattern_characters_are_found)
{
    for (const char* name : {"np[1].txt", "np[ab].txt", "a]b[.txt"}) {
        SCOPED_TRACE(name);
        const fs::path output = folder() / name;
        use_output(output);
        const fs::path stale = folder() / (std::string(name) + ".~scribbet-7fff0-1234abcd-1.tmp");
        write_file(stale, to_bytes("orphan"));
        make_old(stale);
        scribbet::write_output_file(0);
        EXPECT_EQ(names_in(folder()), std::vector<std::string>{name});
        fs::remove(output);
    }
}

#ifdef _WIN32

// A reader that holds the file open without sharing its deletion (hold_file.exe). While it holds
// the file the old contents stay whole and nothing counts as written; once it lets go the retry
// timer puts the new file in place. Held beyond the bound, the text is written in place and the
// console says so once.
TEST_F(replace_in_one_step, a_reader_without_delete_sharing_holds_the_new_text_back_until_it_lets_go)
{
    const bytes old_contents = to_bytes("older and longer content");
    {
        write_file(output(), old_contents);
        const auto before = file_identity(output());
        test_support::file_held_elsewhere reader(output(), L"no-delete-share");
        ASSERT_TRUE(reader.held());
        forget_last_write();
        scribbet::write_output_file(0);
        pump_timers(300);
        expect_waiting(old_contents, before);
        reader.release();
        pump_timers(300);
        expect_written(text_of[0]);
        EXPECT_NE(file_identity(output()), before);
    }
    {
        write_file(output(), old_contents);
        const auto before = file_identity(output());
        test_support::file_held_elsewhere reader(output(), L"no-delete-share");
        ASSERT_TRUE(reader.held());
        forget_last_write();
        scribbet::write_output_file(0);
        pump_timers(2400);
        EXPECT_EQ(hex(file_bytes(output())), hex(text_of[0]));
        EXPECT_EQ(file_identity(output()), before);
        EXPECT_STREQ(scribbet::last_written_text.get_text(), "N\xC3\xA9");
        EXPECT_EQ(names_in(folder()), std::vector<std::string>{"out.txt"});
        ASSERT_EQ(host.console.lines.size(), 1u);
        EXPECT_NE(host.console.lines[0].message.find("was held open"), std::string::npos);
    }

    int at_once = 0, after_retry = 0;
    const int let_go_after_ms[] = {0, 0, 1, 1, 2, 2, 3, 4, 5, 6, 8, 10, 15, 20};
    for (int ms : let_go_after_ms) {
        SCOPED_TRACE("let go after " + std::to_string(ms) + " ms");
        write_file(output(), old_contents);
        const auto before = file_identity(output());
        test_support::file_held_elsewhere reader(output(), L"no-delete-share");
        ASSERT_TRUE(reader.held());
        forget_last_write();
        std::thread letting_go([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            reader.release();
        });
        scribbet::write_output_file(0);
        const bool landed_at_once = scribbet::current_retry_timer_id() == 0;
        letting_go.join();
        pump_timers(200);
        expect_written(text_of[0]);
        EXPECT_NE(file_identity(output()), before) << "written in place although the reader let go";
        (landed_at_once ? at_once : after_retry) += 1;
    }
    std::printf("[ figures  ] reader without delete sharing, let go during the write: %d of %zu put in place in the "
                "write, %d by the retry timer\n",
                at_once, std::size(let_go_after_ms), after_retry);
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

// The stand-in treats files as Windows does: a read-only file stays read-only whoever runs the
// writer (root included), a FIFO or a device is refused at once instead of blocking the writer
// until another end appears, and a replaced file keeps its permission bits. Each row in both
// modes; what lands is the same with and without the option.
struct standin_case {
    const char* name;
    // Makes the output file; the write after it must give `error` (0: none) and leave `mode`.
    void (*make)(const fs::path&);
    std::int32_t error;
    mode_t kind;
    mode_t permissions;
};

const bytes kept = cat({mark_utf8, {0x6B}});

void make_with_mode(const fs::path& path, mode_t mode)
{
    write_file(path, kept);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

const standin_case standin_cases[] = {
    {"a private file keeps its permissions", [](const fs::path& p) { make_with_mode(p, 0600); }, 0, S_IFREG, 0600},
    {"a file others may write keeps its permissions", [](const fs::path& p) { make_with_mode(p, 0664); }, 0, S_IFREG,
     0664},
    {"a read-only file is not written", [](const fs::path& p) { make_with_mode(p, 0444); }, 1, S_IFREG, 0444},
    {"a FIFO is refused at once", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, 1, S_IFIFO, 0644},
    {"a link to a device is refused", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, 1, S_IFCHR, 0666},
};

TEST_F(replace_in_one_step, the_stand_in_refuses_what_windows_refuses_and_keeps_permissions)
{
    const mode_t old_mask = umask(022);
    for (const standin_case& c : standin_cases) {
        for (int option : {0, 1}) {
            for (int append : {0, 1}) {
                SCOPED_TRACE(std::string(c.name) + (option ? ", replaced in one step" : ", in place") +
                             (append ? ", append" : ", overwrite"));
                std::error_code ignored;
                fs::remove(output(), ignored);
                c.make(output());
                forget_last_write();
                st::replace_in_one_step.set_value(option);
                st::file_format.set_value(1);
                st::app_sep.set_value("\r\n");
                // Were the writer to block on the FIFO, this opens its other end and the row fails
                // instead of hanging.
                std::atomic<bool> written{false}, blocked{false};
                std::thread unblock([&] {
                    for (int waited = 0; waited < 3000 && !written; waited += 10)
                        usleep(10000);
                    if (written)
                        return;
                    blocked = true;
                    int end = open(output().c_str(), O_RDWR | O_NONBLOCK);
                    usleep(100000);
                    if (end != -1)
                        close(end);
                });
                scribbet::write_output_file(append);
                written = true;
                unblock.join();
                EXPECT_FALSE(blocked) << "the write waited for the FIFO's other end";
                EXPECT_EQ(error_codes(), c.error ? std::vector<std::int32_t>{c.error} : std::vector<std::int32_t>{});
                struct stat info {};
                ASSERT_EQ(stat(output().c_str(), &info), 0);
                EXPECT_EQ(info.st_mode & S_IFMT, c.kind);
                EXPECT_EQ(info.st_mode & 07777, c.permissions);
                if (c.kind == S_IFREG) {
                    const bytes landed = append ? cat({kept, crlf, text_utf8}) : cat({mark_utf8, text_utf8});
                    EXPECT_EQ(hex(file_bytes(output())), hex(c.error ? kept : landed));
                }
                EXPECT_EQ(names_in(folder()), std::vector<std::string>{"out.txt"});
            }
        }
    }
    umask(old_mask);
}

// Replaces refused through the seam, as a reader holding the file would refuse them on Windows.
struct refusal_case {
    const char* name;
    std::uint32_t refusals;
    int held;
    bool replaced; // false: written in place after all
    std::uint64_t calls_in_the_write;
    std::uint64_t stall_us = 0; // between two readings of the clock, as on a busy machine
};

const refusal_case refusal_cases[] = {
    {"held for two tries: the third puts it in place", 2, 1, true, 3},
    {"refused outright: written in place at once", 1000, 0, false, 1},
    // The writer's time runs out between its first try and any look at a clock: it still tries
    // again before the new file waits.
    {"held for two tries on a busy machine: the third still puts it in place", 2, 1, true, 3, 1000000},
};

TEST_F(replace_in_one_step, a_replace_held_for_a_moment_or_refused_lands_in_the_write_itself)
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

        EXPECT_EQ(posix_replace_calls() - calls_before, c.calls_in_the_write);
        posix_stall_monotonic_clock(0);
        posix_refuse_replaces(0, 0);
        expect_written(text_of[0]);
        EXPECT_EQ(file_identity(output()) != before, c.replaced);
        EXPECT_EQ(scribbet::current_retry_timer_id(), 0u);
    }
}

// A reader that keeps holding the file: the old contents stay whole and the new text waits beside
// them, put in place by the retry timer once the reader lets go; nothing counts as written before.
TEST_F(replace_in_one_step, a_held_file_keeps_its_old_contents_until_the_new_ones_can_be_put_in_place)
{
    const bytes old_contents = to_bytes("older and longer content");
    write_file(output(), old_contents);
    const auto before = file_identity(output());
    forget_last_write();
    posix_refuse_replaces(4 + 10, 1);

    scribbet::write_output_file(0);
    expect_waiting(old_contents, before);

    pump_timers(200);
    expect_written(text_of[0]);
    EXPECT_NE(file_identity(output()), before);
    EXPECT_EQ(scribbet::current_retry_timer_id(), 0u);
}

TEST_F(replace_in_one_step, a_file_held_beyond_two_seconds_is_written_in_place_and_the_console_says_so_once)
{
    const bytes old_contents = to_bytes("older and longer content");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first hold" : "second hold: no second note");
        write_file(output(), old_contents);
        const auto before = file_identity(output());
        forget_last_write();
        posix_refuse_replaces(100000, 1);

        scribbet::write_output_file(0);
        pump_timers(1900);
        expect_waiting(old_contents, before);

        pump_timers(200);
        EXPECT_EQ(hex(file_bytes(output())), hex(text_of[0]));
        EXPECT_EQ(file_identity(output()), before);
        EXPECT_STREQ(scribbet::last_written_text.get_text(), "N\xC3\xA9");
        EXPECT_EQ(names_in(folder()), std::vector<std::string>{"out.txt"});
        EXPECT_EQ(scribbet::current_retry_timer_id(), 0u);
        if (round == 0) {
            ASSERT_EQ(host.console.lines.size(), 1u);
            EXPECT_NE(host.console.lines[0].message.find(utf8_path(output()) + " was held open"), std::string::npos)
                << host.console.lines[0].message;
        } else {
            EXPECT_TRUE(host.console.lines.empty());
        }
    }
}

// Texts that come while one waits: the newest takes the waiting one's place (one new file in the
// folder), the same text again costs nothing, and the hold still counts from its start.
TEST_F(replace_in_one_step, a_newer_text_replaces_the_waiting_one)
{
    const bytes old_contents = to_bytes("older");
    write_file(output(), old_contents);
    const auto before = file_identity(output());
    forget_last_write();
    posix_refuse_replaces(100000, 1);

    scribbet::output_text.set("first", scribbet::no_limit);
    scribbet::write_output_file(0);
    pump_timers(1000);
    scribbet::output_text.set("N\xC3\xA9", scribbet::no_limit);
    scribbet::write_output_file(0);
    expect_waiting(old_contents, before);
    const std::uint64_t calls = posix_replace_calls();
    scribbet::write_output_file(0);
    EXPECT_EQ(posix_replace_calls(), calls) << "the same text was made anew";

    posix_refuse_replaces(0, 0);
    pump_timers(10);
    expect_written(text_of[0]);

    // A hold that outlasts the bound across texts is written in place at the bound.
    posix_refuse_replaces(100000, 1);
    scribbet::output_text.set("first", scribbet::no_limit);
    scribbet::write_output_file(0);
    pump_timers(1500);
    scribbet::output_text.set("second", scribbet::no_limit);
    scribbet::write_output_file(0);
    pump_timers(600);
    EXPECT_EQ(hex(file_bytes(output())), hex(to_bytes("second")));
    EXPECT_STREQ(scribbet::last_written_text.get_text(), "second");
}

// The same text in another encoding is another file's contents: it takes the waiting one's place.
TEST_F(replace_in_one_step, the_same_text_in_another_encoding_replaces_the_waiting_one)
{
    for (std::int32_t format : {1, 2, 3}) {
        SCOPED_TRACE(format);
        write_file(output(), to_bytes("older"));
        forget_last_write();
        posix_refuse_replaces(100000, 1);
        st::file_format.set_value(0);
        scribbet::write_output_file(0);
        st::file_format.set_value(format);
        scribbet::write_output_file(0);
        posix_refuse_replaces(0, 0);
        pump_timers(10);
        expect_written(cat({mark_of[format], text_of[format]}));
    }
}

// Every caller of the change check while a reader holds the file and the text goes A, B, A: B
// waits, and the second A is compared with B, not with the A that landed before it. The file ends
// with A, as the player says, and B never lands over it; a caller that compares drops B at once
// (the file holds A already), one that does not writes A anew.
struct change_check_caller {
    const char* name;
    void (*refresh)();
    bool compares;
};

const change_check_caller change_check_callers[] = {
    {"the smart timer's tick", [] { scribbet::update_timer_tick(); }, true},
    {"a script edited on the page", [] { scribbet::refresh_output(1); }, true},
    {"the menu command or an event, which do not compare", [] { scribbet::refresh_output(0); }, false},
};

TEST_F(replace_in_one_step, a_waiting_text_never_lands_over_a_newer_one)
{
    st::use_titleformat.set_value(0);
    st::plugin_on.set_value(1);
    st::smart_timer.set_value(1);
    for (const change_check_caller& c : change_check_callers) {
        SCOPED_TRACE(c.name);
        forget_last_write();
        st::stopped_string.set_value("A");
        scribbet::refresh_output(0);
        ASSERT_EQ(hex(file_bytes(output())), hex(to_bytes("A")));

        posix_refuse_replaces(100000, 1);
        st::stopped_string.set_value("B");
        c.refresh();
        EXPECT_EQ(names_in(folder()).size(), 2u) << "B does not wait";
        st::stopped_string.set_value("A");
        c.refresh();
        if (c.compares) {
            EXPECT_EQ(names_in(folder()), std::vector<std::string>{"out.txt"}) << "B still waits";
            EXPECT_EQ(scribbet::current_retry_timer_id(), 0u);
        }

        posix_refuse_replaces(0, 0);
        pump_timers(100);
        EXPECT_EQ(hex(file_bytes(output())), hex(to_bytes("A")));
        EXPECT_STREQ(scribbet::last_written_text.get_text(), "A");
        EXPECT_EQ(names_in(folder()), std::vector<std::string>{"out.txt"});
        EXPECT_EQ(scribbet::current_retry_timer_id(), 0u);
        EXPECT_TRUE(host.console.lines.empty());
    }
}

// A landed in another file before the name changed: when the text goes B, A while a reader holds
// the new file, A is not in that file yet, so it is written there (B must not be dropped in its
// favour), and the file ends with A.
TEST_F(replace_in_one_step, a_text_that_landed_in_another_file_is_not_taken_as_in_this_one)
{
    st::use_titleformat.set_value(0);
    st::plugin_on.set_value(1);
    st::smart_timer.set_value(1);
    const fs::path other = folder() / "other.txt";
    write_file(output(), to_bytes("older"));
    use_output(other);
    forget_last_write();
    st::stopped_string.set_value("A");
    scribbet::refresh_output(0);
    ASSERT_EQ(hex(file_bytes(other)), hex(to_bytes("A")));

    use_output(output());
    posix_refuse_replaces(100000, 1);
    st::stopped_string.set_value("B");
    scribbet::update_timer_tick();
    st::stopped_string.set_value("A");
    scribbet::update_timer_tick();
    posix_refuse_replaces(0, 0);
    pump_timers(100);

    EXPECT_EQ(hex(file_bytes(output())), hex(to_bytes("A")));
    EXPECT_STREQ(st::last_file_written.get(), utf8_path(output()).c_str());
    EXPECT_EQ(names_in(folder()), (std::vector<std::string>{"other.txt", "out.txt"}));
    EXPECT_EQ(scribbet::current_retry_timer_id(), 0u);
    EXPECT_TRUE(host.console.lines.empty());
}

// On quit, and before a write that is not the same overwrite, a waiting text lands first: put
// in place when the reader has let go, else written in place once.
TEST_F(replace_in_one_step, a_waiting_text_lands_before_quit_and_before_an_append)
{
    for (bool let_go : {true, false}) {
        SCOPED_TRACE(let_go ? "reader let go" : "reader still holds it");
        write_file(output(), to_bytes("older"));
        const auto before = file_identity(output());
        forget_last_write();
        posix_refuse_replaces(100000, 1);
        scribbet::write_output_file(0);
        if (let_go)
            posix_refuse_replaces(0, 0);

        scribbet::finish_held_writes();

        posix_refuse_replaces(0, 0);
        expect_written(text_of[0]);
        EXPECT_EQ(file_identity(output()) != before, let_go);
        EXPECT_EQ(scribbet::current_retry_timer_id(), 0u);
    }

    write_file(output(), to_bytes("older"));
    forget_last_write();
    posix_refuse_replaces(100000, 1);
    scribbet::write_output_file(0);
    scribbet::write_output_file(1);
    posix_refuse_replaces(0, 0);
    expect_written(cat({text_of[0], separator_of[0], text_of[0]}));
}

// The file name changes while a text waits: the waiting text still lands in its own file (here
// in place, its reader holding on), and the new text goes to the new name.
TEST_F(replace_in_one_step, a_waiting_text_lands_in_its_own_file_when_the_name_changes)
{
    write_file(output(), to_bytes("older"));
    forget_last_write();
    posix_refuse_replaces(100000, 1);
    scribbet::output_text.set("first", scribbet::no_limit);
    scribbet::write_output_file(0);
    posix_refuse_replaces(1, 1);

    const fs::path other = folder() / "other.txt";
    use_output(other);
    scribbet::output_text.set("N\xC3\xA9", scribbet::no_limit);
    scribbet::write_output_file(0);
    posix_refuse_replaces(0, 0);

    EXPECT_EQ(hex(file_bytes(output())), hex(to_bytes("first")));
    EXPECT_EQ(hex(file_bytes(other)), hex(text_of[0]));
    EXPECT_STREQ(st::last_file_written.get(), utf8_path(other).c_str());
    EXPECT_EQ(names_in(folder()), (std::vector<std::string>{"other.txt", "out.txt"}));
    EXPECT_EQ(scribbet::current_retry_timer_id(), 0u);
}

// A new file that cannot be removed at once (a scanner holds it) is removed by the retry timer;
// one that stays is named on the console once.
TEST_F(replace_in_one_step, a_new_file_that_cannot_be_removed_is_removed_later_or_named_once)
{
    for (std::uint32_t refusals : {5u, 100000u}) {
        SCOPED_TRACE(refusals == 5 ? "removable after a few tries" : "never removable");
        write_file(output(), to_bytes("older"));
        forget_last_write();
        posix_refuse_replaces(1, 0);
        posix_refuse_removes(refusals);

        scribbet::write_output_file(0);
        EXPECT_EQ(hex(file_bytes(output())), hex(text_of[0]));
        EXPECT_EQ(names_in(folder()).size(), 2u);
        pump_timers(2100);
        posix_refuse_removes(0);

        EXPECT_EQ(scribbet::current_retry_timer_id(), 0u);
        if (refusals == 5) {
            expect_written(text_of[0]);
        } else {
            ASSERT_EQ(host.console.lines.size(), 1u);
            const std::vector<std::string> names = names_in(folder());
            ASSERT_EQ(names.size(), 2u);
            EXPECT_NE(host.console.lines[0].message.find("could not remove " + utf8_path(folder() / names[1])),
                      std::string::npos)
                << host.console.lines[0].message;
            fs::remove(folder() / names[1]);
        }
    }
}

// At quit no timer tries again: a new file that a scanner holds a moment longer than the quick
// tries (made by the quit's own write) is still removed; one that stays is named once.
TEST_F(replace_in_one_step, at_quit_a_new_file_held_a_moment_is_still_removed)
{
    for (std::uint32_t refusals : {10u, 100000u}) {
        SCOPED_TRACE(refusals == 10 ? "held a moment" : "never removable");
        write_file(output(), to_bytes("older"));
        forget_last_write();
        posix_refuse_replaces(1, 0);
        posix_refuse_removes(refusals);
        scribbet::write_output_file(0);

        scribbet::finish_held_writes();
        posix_refuse_removes(0);

        EXPECT_EQ(scribbet::current_retry_timer_id(), 0u);
        if (refusals == 10) {
            expect_written(text_of[0]);
        } else {
            ASSERT_EQ(host.console.lines.size(), 1u);
            EXPECT_NE(host.console.lines[0].message.find("could not remove"), std::string::npos);
            const std::vector<std::string> names = names_in(folder());
            ASSERT_EQ(names.size(), 2u);
            fs::remove(folder() / names[1]);
        }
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

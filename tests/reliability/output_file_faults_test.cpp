// The writer against everything that can stand between it and the file. For every fault, in both
// write modes and with file names going to the system as UTF-16 or as ANSI: the failing write sends
// error 1 once, records nothing and loses nothing that was in the file; a retry is not held back
// by the change check; and once the fault is gone the next write goes through and is recorded.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console_host.h"
#include "engine/output_file.h"
#include "engine/update_cycle.h"
#include "settings/component_settings.h"
#include "test_support.h"
#include "utf8api/utf8api_options.h"

#ifdef _WIN32
#include <windows.h>

#include "child_process.h"
#include "runtime_faults.h"
#else
#include <unistd.h>

#include "virtual_system/test_interface.h"
#endif

namespace fs = std::filesystem;
namespace st = scribbet::settings;
using bytes = std::vector<unsigned char>;

namespace {

// "Café €" and its Windows-1252 form: what the writer must turn it into for an ANSI file.
const char text_utf8[] = "Caf\xC3\xA9 \xE2\x82\xAC";
const bytes text_ansi = {'C', 'a', 'f', 0xE9, ' ', 0x80};
const bytes kept = {'k', 'e', 'p', 't'};

std::string utf8_of(const fs::path& p)
{
    auto u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

std::optional<bytes> contents(const fs::path& p)
{
    std::error_code ec;
    if (!fs::is_regular_file(p, ec))
        return std::nullopt;
    return test_support::file_bytes(p);
}

void put(const fs::path& p, const bytes& data)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

fs::path fresh_folder()
{
    static std::atomic<int> counter{0};
#ifdef _WIN32
    // Wine hands out the same few process ids run after run.
    unsigned long long process = GetTickCount64();
#else
    unsigned long long process = static_cast<unsigned long long>(getpid());
#endif
    // A non-ASCII folder name, so that both ways of handing the name to the system convert it.
    fs::path folder = fs::temp_directory_path() / fs::u8path("scribbet-faults-caf\xC3\xA9-" + std::to_string(process) +
                                                             "-" + std::to_string(counter++));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    return folder;
}

// Every entry under the folder, by its path relative to it: what a write leaves behind.
#ifdef _WIN32
// Through the long-path prefix, as remove_tree goes, so that the deepest folders are listed too.
void list_entries(const std::wstring& path, const fs::path& relative, std::set<std::string>& names)
{
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        names.insert(utf8_of(relative / name));
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            list_entries(path + L"\\" + name, relative / name, names);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

std::set<std::string> entries_under(const fs::path& folder)
{
    std::set<std::string> names;
    list_entries(L"\\\\?\\" + fs::absolute(folder).wstring(), fs::path(), names);
    return names;
}
#else
std::set<std::string> entries_under(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.insert(utf8_of(fs::relative(it->path(), folder, ec)));
    if (ec)
        names.insert("<not listed: " + ec.message() + ">");
    return names;
}
#endif

// A file's entry under the folder, as entries_under names it; nothing for a file elsewhere.
std::optional<std::string> entry_of(const fs::path& file, const fs::path& folder)
{
    std::error_code ec;
    fs::path relative = fs::relative(file, folder, ec);
    if (ec || file.empty() || relative.empty() || *relative.begin() == "..")
        return std::nullopt;
    return utf8_of(relative);
}

bool can_create_in(const fs::path& folder)
{
    fs::path probe = folder / "probe";
    std::ofstream out(probe, std::ios::binary);
    bool made = out.is_open();
    out.close();
    std::error_code ignored;
    fs::remove(probe, ignored);
    return made;
}

bool opens_for_appending(const fs::path& p)
{
#ifdef _WIN32
    std::FILE* f = _wfopen(p.wstring().c_str(), L"ab");
#else
    std::FILE* f = std::fopen(p.c_str(), "ab");
#endif
    if (f != nullptr)
        std::fclose(f);
    return f != nullptr;
}

#ifdef _WIN32
// Through the long-path prefix, so that folders deeper than the usual limit go too, and read-only
// files with them.
void remove_tree(const std::wstring& path)
{
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring child = path + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                remove_tree(child);
            } else {
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}
#endif

void remove_folder(const fs::path& folder)
{
#ifdef _WIN32
    remove_tree(L"\\\\?\\" + fs::absolute(folder).wstring());
#else
    std::error_code ignored;
    fs::remove_all(folder, ignored);
#endif
}

// The device takes the open and every buffered write, then refuses the bytes when they reach it.
// Under Wine it is reached through the drive that maps the unix root.
#ifdef _WIN32
const char full_device[] = "Z:\\dev\\full";
#else
const char full_device[] = "/dev/full";
#endif

// One way the output path can fail. `make` sets the fault up in the folder and returns the path to
// write to (or none when this system cannot have that fault); `clear` removes it and returns the
// path the next write goes to (the user's corrected setting, or the same path now usable).
struct fault_state {
    fs::path folder;
    fs::path path;
#ifdef _WIN32
    std::unique_ptr<test_support::file_held_elsewhere> hold;
#endif
};

struct fault_case {
    const char* name;
    std::function<std::optional<fs::path>(fault_state&)> make;
    std::function<fs::path(fault_state&)> clear;
    // The system may accept this path after all; then the write must be a complete, recorded one.
    bool may_succeed = false;
    // The fault strikes after the file was opened: an overwrite in place has emptied it by then.
    bool after_the_open = false;
};

// Faults of the runtime beneath the writer: a disk that fills after `room` more bytes, and a heap
// that refuses every request from `bytes` on. Natively the stand-in's switches; for the DLL's code
// under Wine this program's imports of fwrite and realloc (the component is linked in) are pointed
// at fakes while the fault lasts.
#ifdef _WIN32
void limit_file_writes(std::size_t room)
{
    test_support::limit_file_writes(GetModuleHandleW(nullptr), room);
}
void lift_file_write_limit()
{
    test_support::lift_file_write_limit(GetModuleHandleW(nullptr));
}
void fail_heap_from(std::size_t bytes)
{
    test_support::fail_heap_from(GetModuleHandleW(nullptr), bytes);
}
void lift_heap_failure()
{
    test_support::lift_heap_failure(GetModuleHandleW(nullptr));
}
#else
void limit_file_writes(std::size_t room)
{
    posix_limit_file_writes(room);
}
void lift_file_write_limit()
{
    posix_limit_file_writes(~std::uint64_t{0});
}
void fail_heap_from(std::size_t bytes)
{
    posix_fail_heap_from(bytes);
}
void lift_heap_failure()
{
    posix_fail_heap_from(0);
}
#endif

std::vector<fault_case> fault_cases()
{
    std::vector<fault_case> cases;
    cases.push_back({"missing folder", [](fault_state& s) { return s.path = s.folder / "not yet" / "now.txt"; },
                     [](fault_state& s) {
                         fs::create_directories(s.path.parent_path());
                         return s.path;
                     }});
    cases.push_back({"a file where the folder should be",
                     [](fault_state& s) {
                         put(s.folder / "plain", kept);
                         return s.path = s.folder / "plain" / "now.txt";
                     },
                     [](fault_state& s) {
                         fs::remove(s.folder / "plain");
                         fs::create_directories(s.folder / "plain");
                         return s.path;
                     }});
    cases.push_back({"path is a folder",
                     [](fault_state& s) {
                         fs::create_directories(s.folder / "now.txt");
                         return s.path = s.folder / "now.txt";
                     },
                     [](fault_state& s) {
                         fs::remove(s.path);
                         return s.path;
                     }});
    cases.push_back({"read-only file",
                     [](fault_state& s) -> std::optional<fs::path> {
                         s.path = s.folder / "now.txt";
                         put(s.path, kept);
                         fs::permissions(s.path,
                                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                         // The superuser (and Wine run by it) writes read-only files all the same.
                         if (opens_for_appending(s.path))
                             return std::nullopt;
                         return s.path;
                     },
                     [](fault_state& s) {
                         fs::permissions(s.path, fs::perms::owner_read | fs::perms::owner_write);
                         return s.path;
                     }});
    cases.push_back({"folder without the right to create files",
                     [](fault_state& s) -> std::optional<fs::path> {
                         fs::path locked = s.folder / "locked";
                         fs::create_directories(locked);
                         fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
                         // The superuser creates files anywhere, and Windows folders take no such right.
                         if (can_create_in(locked)) {
                             fs::permissions(locked, fs::perms::owner_all);
                             return std::nullopt;
                         }
                         return s.path = locked / "now.txt";
                     },
                     [](fault_state& s) {
                         fs::permissions(s.path.parent_path(), fs::perms::owner_all);
                         return s.path;
                     }});
    cases.push_back({"empty path", [](fault_state& s) { return s.path = fs::path(); },
                     [](fault_state& s) { return s.folder / "now.txt"; }});
    cases.push_back({"file name of 300 characters",
                     [](fault_state& s) { return s.path = s.folder / (std::string(296, 'n') + ".txt"); },
                     [](fault_state& s) { return s.folder / "now.txt"; }});
    cases.push_back({"path of 300+ characters in short folders",
                     [](fault_state& s) -> std::optional<fs::path> {
                         fs::path deep = s.folder;
                         while (utf8_of(deep).size() < 300)
                             deep /= std::string(40, 'd');
                         std::error_code ec;
                         fs::create_directories(deep, ec);
                         if (ec)
                             return std::nullopt;
                         return s.path = deep / "now.txt";
                     },
                     [](fault_state& s) { return s.folder / "now.txt"; }, true});
#ifdef _WIN32
    cases.push_back({"file held open without sharing",
                     [](fault_state& s) -> std::optional<fs::path> {
                         s.path = s.folder / "now.txt";
                         put(s.path, kept);
                         s.hold = std::make_unique<test_support::file_held_elsewhere>(s.path, L"exclusive");
                         if (!s.hold->held())
                             return std::nullopt;
                         return s.path;
                     },
                     [](fault_state& s) {
                         s.hold->release();
                         return s.path;
                     }});
    cases.push_back({"characters the file system refuses",
                     [](fault_state& s) { return s.path = s.folder / "now<?>.txt"; },
                     [](fault_state& s) { return s.folder / "now.txt"; }});
#endif
    cases.push_back({"full file system",
                     [](fault_state& s) -> std::optional<fs::path> {
                         // Opened rather than looked up: Wine's file lookups do not see devices.
                         if (std::FILE* f = std::fopen(full_device, "rb"))
                             std::fclose(f);
                         else
                             return std::nullopt;
                         return s.path = full_device;
                     },
                     [](fault_state& s) { return s.folder / "now.txt"; }});
    // The disk fills on a plain file: at the first byte, and part-way, where an append must be cut
    // back to what the file held.
    for (std::size_t room : {std::size_t{0}, std::size_t{3}}) {
        fault_case full{room == 0 ? "disk full at the first byte" : "disk full part-way through the text",
                        [room](fault_state& s) {
                            s.path = s.folder / "now.txt";
                            put(s.path, kept);
                            limit_file_writes(room);
                            return s.path;
                        },
                        [](fault_state& s) {
                            lift_file_write_limit();
                            return s.path;
                        }};
        full.after_the_open = true;
        cases.push_back(full);
    }
    // No memory for the path's UTF-16 copy (nor for its ANSI form's check): a path of some 300
    // characters, and the heap failing from twice its length, which no other request of the write
    // asks for (the error's text takes less).
    cases.push_back({"no memory for the path's copies",
                     [](fault_state& s) {
                         s.path = s.folder / (std::string(246, 'n') + ".txt");
                         fail_heap_from(2 * s.path.u16string().size());
                         return s.path;
                     },
                     [](fault_state& s) {
                         lift_heap_failure();
                         return s.path;
                     }});
#ifndef _WIN32
    // Refusals of the one-step replace, as Windows gives them: the write goes in place after all.
    for (int held : {0, 1}) {
        cases.push_back({held ? "replace held by a reader throughout" : "replace refused",
                         [held](fault_state& s) -> std::optional<fs::path> {
                             posix_refuse_replaces(1000, held);
                             return s.path = s.folder / "now.txt";
                         },
                         [](fault_state& s) { return s.path; }, true});
    }
#endif
    return cases;
}

class output_file_faults : public testing::Test {
protected:
    void SetUp() override
    {
        st::file_format.set_value(0);
        st::use_titleformat.set_value(0);
        st::stopped_string.set_value(text_utf8);
    }

    reliability::console_host host;
    reliability::component_session session{host};
};

TEST_F(output_file_faults, failed_write_reports_once_records_nothing_and_recovers)
{
    for (const fault_case& fault : fault_cases()) {
        for (int append : {0, 1}) {
            for (int unicode : {1, 0}) {
                for (int replace : {0, 1}) {
                    SCOPED_TRACE(std::string(fault.name) + (append ? ", append" : ", overwrite") +
                                 (unicode ? ", UTF-16 name" : ", ANSI name") +
                                 (replace ? ", replace in one step" : ""));
                    fault_state state;
                    state.folder = fresh_folder();
                    std::optional<fs::path> path = fault.make(state);
                    if (!path) {
                        if (append == 0 && unicode == 1 && replace == 0)
                            std::printf("[ skipped  ] %s: not possible on this system\n", fault.name);
                        remove_folder(state.folder);
                        continue;
                    }
                    utf8api_set_unicode(unicode);
                    st::append_text.set_value(append);
                    st::replace_in_one_step.set_value(replace);
                    st::file_name.set_value(utf8_of(*path).c_str());
                    scribbet::last_written_text.set("earlier", scribbet::no_limit);
                    st::last_file_written.set_value("earlier.txt");
                    std::optional<bytes> before = contents(*path);
                    const std::set<std::string> entries_before = entries_under(state.folder);
                    host.messages.clear();

                    // Twice: nothing was recorded, so the change check must not hold the retry back.
                    // A text that waits for a reader to let go lands (or fails) before the next.
                    for (int write = 0; write < 2; ++write) {
                        scribbet::refresh_output(1);
                        scribbet::finish_held_writes();
                    }

                    std::optional<bytes> after = contents(*path);
#ifndef _WIN32
                    posix_refuse_replaces(0, 0);
#endif
                    std::set<std::string> entries_expected = entries_before;
                    if (host.messages.empty() && entry_of(*path, state.folder))
                        entries_expected.insert(*entry_of(*path, state.folder));
                    EXPECT_EQ(entries_under(state.folder), entries_expected) << "the write left something behind";
                    if (fault.may_succeed && append == 0 && unicode == 1 && replace == 0)
                        std::printf("[ outcome  ] %s: %s by this system\n", fault.name,
                                    host.messages.empty() ? "accepted" : "refused");
                    if (fault.may_succeed && host.messages.empty()) {
                        // Accepted: one complete write, recorded, so the second refresh had nothing to do.
                        EXPECT_EQ(after, text_ansi);
                        EXPECT_STREQ(scribbet::last_written_text.get_text(), text_utf8);
                        EXPECT_STREQ(st::last_file_written.get(), utf8_of(*path).c_str());
                        remove_folder(state.folder);
                        continue;
                    }
                    EXPECT_EQ(host.error_codes(), (std::vector<std::int32_t>{1, 1}))
                        << (host.messages.empty() ? std::string() : host.messages.front().text);
                    EXPECT_NE(host.messages.back().text.find("file " + utf8_of(*path) + " for writing"),
                              std::string::npos)
                        << "the path reported";
                    EXPECT_STREQ(scribbet::last_written_text.get_text(), "earlier");
                    EXPECT_STREQ(st::last_file_written.get(), "earlier.txt");
                    if (before && *path != full_device && !(fault.after_the_open && append == 0 && replace == 0)) {
                        EXPECT_EQ(after, before) << "the file's contents were lost";
                    }

                    fs::path fixed = fault.clear(state);
                    st::file_name.set_value(utf8_of(fixed).c_str());
                    std::optional<bytes> existing = contents(fixed);
                    entries_expected = entries_under(state.folder);
                    if (entry_of(fixed, state.folder))
                        entries_expected.insert(*entry_of(fixed, state.folder));
                    host.messages.clear();
                    scribbet::refresh_output(1);
                    EXPECT_EQ(entries_under(state.folder), entries_expected) << "the write left something behind";

                    EXPECT_TRUE(host.messages.empty()) << host.messages.front().text;
                    bytes expected;
                    if (append && existing && !existing->empty()) {
                        expected = *existing;
                        expected.insert(expected.end(), {'\r', '\n'});
                    }
                    expected.insert(expected.end(), text_ansi.begin(), text_ansi.end());
                    EXPECT_EQ(contents(fixed), expected);
                    EXPECT_STREQ(scribbet::last_written_text.get_text(), text_utf8);
                    EXPECT_STREQ(st::last_file_written.get(), utf8_of(fixed).c_str());

                    // Recorded: the same text is not written again.
                    scribbet::refresh_output(1);
                    EXPECT_EQ(contents(fixed), expected);

                    remove_folder(state.folder);
                }
            }
        }
    }
}

} // namespace

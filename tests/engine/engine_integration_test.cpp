// The real component (scribbet.so / scribbet.dll) in the test host: a listening session read back
// from the file. Natively timers run on the virtual clock, so counts are exact; under Wine they
// are real thread timers in the host's message loop, so counts are bounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/host_app.h"
#include "core/playlist_file.h"
#include "core/settings_block.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>

#include "child_process.h"
#include "redirect_import.h"
#include "runtime_faults.h"
#else
#include <unistd.h>

#include "virtual_system/test_interface.h"
#endif

namespace fs = std::filesystem;
using tessaphon_host::host_app;
using test_support::file_text;

namespace {

fs::path program_folder()
{
#ifdef _WIN32
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path();
#else
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    return fs::path(self).parent_path();
#endif
}

fs::path component_path()
{
#ifdef _WIN32
    return program_folder() / "scribbet.dll";
#else
    return program_folder() / "scribbet.so";
#endif
}

std::string utf8(const fs::path& p)
{
    auto s = p.u8string();
    return std::string(s.begin(), s.end());
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> out;
    if (text.empty())
        return out;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = text.find(separator, from);
        out.push_back(text.substr(from, at - from));
        if (at == std::string::npos)
            return out;
        from = at + 1;
    }
}

#ifdef _WIN32
constexpr bool virtual_clock = false;
#else
constexpr bool virtual_clock = true;
#endif

class engine_integration : public testing::Test {
protected:
    void SetUp() override
    {
        // Named for this process: two test runs at once (two checkouts) must not share a folder.
        scratch = std::make_unique<test_support::scratch_folder>("scribbet-integration");
        folder = scratch->path();
        output = folder / "now.txt";

        ASSERT_NO_FATAL_FAILURE(load_appending_to(output));
        // ANSI, "|" between entries: the file reads as the list of writes.
        app->set_component_setting("app_sep", "|");
        app->set_component_setting("stopped_string", "stopped %_stop_reason%");
        app->set_component_setting("format_string_new", "%title% %_volume% %_playback_order_state% "
                                                        "%_stop_after_current_state%$if(%_is_paused%, paused,)");
        app->player().set_playlist({
            {"/music/one.flac", 600, {{"artist", "A"}, {"title", "One"}}},
            {"/music/two.flac", 600, {{"artist", "B"}, {"title", "Two"}}},
            {"/music/three.flac", 0.3, {{"artist", "C"}, {"title", "Three"}}},
        });
    }

    // A fresh host with the component loaded, on, in append mode into `file`.
    void load_appending_to(const fs::path& file)
    {
        tessaphon_host::host_options options;
        options.echo_console = false;
        app = std::make_unique<host_app>(options);
        std::string error;
        ASSERT_TRUE(app->load(utf8(component_path()), &error)) << error;
        app->set_component_setting("plugin_on", 1);
        app->set_component_setting("file_name", utf8(file));
        app->set_component_setting("append_text", 1);
    }

    void TearDown() override
    {
        if (app) {
            app->unload();
            app.reset();
        }
        scratch.reset();
    }

    std::vector<std::string> entries() const { return split(file_text(output), '|'); }

    std::vector<tessaphon_host::log_entry> errors() const
    {
        std::vector<tessaphon_host::log_entry> out;
        for (const auto& line : app->console().lines())
            if (line.message.rfind("error ", 0) == 0)
                out.push_back(line);
        return out;
    }

    std::unique_ptr<host_app> app;
    std::unique_ptr<test_support::scratch_folder> scratch;
    fs::path folder;
    fs::path output;
};

TEST_F(engine_integration, listening_session_writes_on_every_event)
{
    app->set_component_setting("on_vol_chg", 1);
    app->set_component_setting("on_flow_change", 1);
    app->set_component_setting("on_sac_change", 1);
    app->start();
    app->player().play(0);
    app->player().pause();
    app->player().unpause();
    app->player().set_volume(-650);
    app->player().set_flow_control("Random");
    app->player().set_stop_after_current(1);
    app->player().set_stop_after_current(0);
    app->player().play(1);
    app->player().edit_tag(1, "title", "Deux");
    app->player().stop();
    app->shutdown();

    EXPECT_EQ(entries(), (std::vector<std::string>{
                             "stopped 4",
                             "One 0.00 dB Default 0",
                             "One 0.00 dB Default 0 paused",
                             "One 0.00 dB Default 0",
                             "One -6.50 dB Default 0",
                             "One -6.50 dB Random 0",
                             "One -6.50 dB Random 1",
                             "One -6.50 dB Random 0",
                             "stopped 3",
                             "Two -6.50 dB Random 0",
                             "Deux -6.50 dB Random 0",
                             "stopped 1",
                             "tessaphon not running.",
                         }));
    EXPECT_TRUE(errors().empty());
    app->unload();
    tessaphon_host::reference_report report = app->references();
    EXPECT_TRUE(report.clean()) << report.text();
}

// The demo tracks lie in folders beside the program, two with a cover and one without; a file
// added by hand finds the cover of its own folder the same way.
TEST_F(engine_integration, the_demo_tracks_show_their_covers_and_the_placeholder)
{
    const fs::path cover = folder / "nowplaying-cover.jpg";
    app->set_component_setting("cover_on", 1);
    app->set_component_setting("cover_file", utf8(cover));
    std::vector<tessaphon_host::track> tracks = tessaphon_host::demo_playlist();
    fs::create_directories(folder / "added");
    std::ofstream(folder / "added" / "front.png", std::ios::binary) << std::string("\x89PNG\r\n\x1A\n\0added", 14);
    tracks.push_back(tessaphon_host::track_from_file(utf8(folder / "added" / "01 Someone - Something.mp3")));
    app->player().set_playlist(tracks);
    const std::string harbour = file_text(program_folder() / "Kestrel Bay - Harbour Lights" / "cover.jpg");
    const std::string market = file_text(program_folder() / "The Quiet Hours - Night Market" / "Folder.JPG");
    ASSERT_GT(harbour.size(), 100u);
    ASSERT_GT(market.size(), 100u);
    ASSERT_NE(harbour, market);

    app->start();
    const std::string placeholder = file_text(cover);
    EXPECT_EQ(placeholder.size(), 73u);
    EXPECT_EQ(placeholder.substr(0, 8), "\x89PNG\r\n\x1A\n");
    app->player().play(0);
    EXPECT_EQ(file_text(cover), harbour);
    app->player().play(2);
    EXPECT_EQ(file_text(cover), market);
    app->player().play(3);
    EXPECT_EQ(file_text(cover), placeholder) << "the folder without a cover";
    app->player().play(4);
    EXPECT_EQ(file_text(cover), std::string("\x89PNG\r\n\x1A\n\0added", 14));
    app->player().stop();
    EXPECT_EQ(file_text(cover), placeholder);
    app->shutdown();
    EXPECT_EQ(file_text(cover), placeholder);
    EXPECT_TRUE(errors().empty());
}

TEST_F(engine_integration, reactions_that_are_off_write_nothing)
{
    // Volume, playback order and stop-after-current are off by default; pause is switched off.
    app->set_component_setting("write_onpause", 0);
    app->start();
    app->player().play(0);
    app->player().pause();
    app->player().set_volume(-300);
    app->player().set_flow_control("Shuffle (tracks)");
    app->player().set_stop_after_current(1);
    app->player().unpause();
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"stopped 4", "One 0.00 dB Default 0", "One -3.00 dB Shuffle (tracks) 1"}));
}

TEST_F(engine_integration, end_of_playlist_stops_with_its_reason)
{
    app->start();
    app->player().play(2);
    app->advance(600);
    EXPECT_EQ(entries(), (std::vector<std::string>{"stopped 4", "Three 0.00 dB Default 0", "stopped 2"}));
}

TEST_F(engine_integration, main_switch_off_silences_events_but_not_the_menu_command)
{
    app->set_component_setting("plugin_on", 0);
    app->start();
    app->player().play(0);
    app->player().stop();
    EXPECT_FALSE(fs::exists(output));
    ASSERT_TRUE(app->components().run_menu_command("Scribbet/Write text file now"));
    EXPECT_EQ(entries(), std::vector<std::string>{"stopped 1"});
    app->shutdown();
    EXPECT_EQ(entries(), std::vector<std::string>{"stopped 1"});
}

TEST_F(engine_integration, startup_with_timer_writes_twice_unless_smart)
{
    for (int smart : {0, 1}) {
        SCOPED_TRACE(smart);
        if (smart) {
            // A fresh load: the component's texts start empty again.
            app->shutdown();
            app->unload();
            ASSERT_TRUE(app->load(utf8(component_path())));
            fs::remove(output);
        }
        app->set_component_setting("timer_setting", 1);
        app->set_component_setting("write_timer", 5000);
        app->set_component_setting("smart_timer", smart);
        app->start();
        std::vector<std::string> expected(smart ? 1 : 2, "stopped 4");
        EXPECT_EQ(entries(), expected);
    }
    app->shutdown();
}

TEST_F(engine_integration, timer_ticks_append_each_time_without_smart)
{
    app->set_component_setting("timer_setting", 1);
    app->set_component_setting("write_timer", 150);
    app->start();
    app->advance(500);
    // on_start and the timer's first refresh, then a tick every 150 ms.
    if (virtual_clock)
        EXPECT_EQ(entries().size(), 5u);
    else
        EXPECT_GE(entries().size(), 3u);
    app->shutdown();
}

TEST_F(engine_integration, smart_timer_writes_only_when_the_text_changes)
{
    app->set_component_setting("format_string_new", "%title% %_time_elapsed%");
    app->set_component_setting("timer_setting", 1);
    app->set_component_setting("write_timer", 150);
    app->set_component_setting("smart_timer", 1);
    app->start();
    app->player().play(0);
    app->advance(2100);
    std::vector<std::string> written = entries();
    if (virtual_clock) {
        EXPECT_EQ(written, (std::vector<std::string>{"stopped 4", "One 0:00", "One 0:01", "One 0:02"}));
    } else {
        ASSERT_GE(written.size(), 3u);
        EXPECT_LE(written.size(), 5u);
        for (std::size_t i = 1; i < written.size(); ++i)
            EXPECT_NE(written[i], written[i - 1]);
    }
    // Paused, nothing changes: ticks format but leave the file alone.
    app->player().pause();
    std::size_t before = entries().size();
#ifndef _WIN32
    std::uint64_t calls = posix_file_calls();
#endif
    app->advance(1000);
    EXPECT_EQ(entries().size(), before);
#ifndef _WIN32
    EXPECT_EQ(posix_file_calls(), calls);
#endif
    app->shutdown();
}

TEST_F(engine_integration, shutdown_without_quit_text_still_stops_the_timer)
{
    app->set_component_setting("on_quit", 0);
    app->set_component_setting("timer_setting", 1);
    app->set_component_setting("write_timer", 100);
    app->start();
    app->advance(250);
    app->shutdown();
    std::size_t written = entries().size();
    EXPECT_NE(entries().back(), "tessaphon not running.");
#ifndef _WIN32
    EXPECT_EQ(posix_timer_count(), 0u);
#endif
    app->advance(400);
    EXPECT_EQ(entries().size(), written);
}

#ifndef _WIN32
// A reader holds the file through the whole run: every text waits, and the quit text, the last,
// lands at shut-down (written in place, the reader still holding it), with nothing left beside the
// file and no timer running.
TEST_F(engine_integration, shutdown_puts_a_waiting_text_in_the_file)
{
    app->set_component_setting("append_text", 0);
    app->set_component_setting("replace_in_one_step", 1);
    posix_refuse_replaces(100000, 1);
    app->start();
    app->player().play(0);
    app->advance(500);
    EXPECT_FALSE(fs::exists(output));
    app->shutdown();
    posix_refuse_replaces(0, 0);
    EXPECT_EQ(file_text(output), "tessaphon not running.");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_EQ(posix_timer_count(), 0u);
    EXPECT_TRUE(errors().empty());
}
#endif

// Another program holding the output file without sharing its deletion, so that it cannot be
// replaced; natively the stand-in refuses the replaces as such a program would make them fail.
class file_reader {
public:
    explicit file_reader(const fs::path& path)
#ifdef _WIN32
        : reader_(path, L"no-delete-share")
    {
    }
    bool holding() const
    {
        return reader_.held();
    }
    void let_go()
    {
        reader_.release();
    }

private:
    test_support::file_held_elsewhere reader_;
#else
    {
        (void)path;
        posix_refuse_replaces(100000, 1);
    }
    ~file_reader()
    {
        let_go();
    }
    bool holding() const
    {
        return true;
    }
    void let_go()
    {
        posix_refuse_replaces(0, 0);
    }
#endif
};

// The smart timer at 1 s while a reader holds the file and the playing text goes A, B, A: B waits
// behind the reader, the second A is compared with it rather than with the A that landed before,
// and once the reader lets go the file says A, as the player does, not B.
TEST_F(engine_integration, a_text_waiting_behind_a_reader_never_lands_over_a_newer_one)
{
    const std::string a = "One 0.00 dB", b = "One -3.00 dB";
    app->set_component_setting("append_text", 0);
    app->set_component_setting("replace_in_one_step", 1);
    app->set_component_setting("format_string_new", "%title% %_volume%");
    app->set_component_setting("timer_setting", 1);
    app->set_component_setting("write_timer", 1000);
    app->set_component_setting("smart_timer", 1);
    app->start();
    app->player().play(0);
    ASSERT_EQ(file_text(output), a);
    {
        file_reader reader(output);
        ASSERT_TRUE(reader.holding());
        app->player().set_volume(-300);
        app->advance(1100);
        EXPECT_EQ(file_text(output), a);
        app->player().set_volume(0);
        app->advance(1000);
        reader.let_go();
    }
    app->advance(400);
    EXPECT_EQ(file_text(output), a);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_TRUE(errors().empty());
    app->shutdown();
}

// Two copies of the library loaded into one host (a component installed twice under two names),
// both writing one file while a reader holds it: each copy's new file has a name of its own, so
// both wait beside the file, neither takes the other's or writes in place, and both land once the
// reader lets go, with nothing left beside the file.
TEST_F(engine_integration, two_loaded_copies_make_new_files_of_names_of_their_own)
{
    app->unload();
    const fs::path profile = folder / "profile", second = folder / "second";
    fs::create_directories(profile);
    fs::create_directories(second);
    const fs::path copy = second / ("copy" + component_path().extension().string());
    fs::copy_file(component_path(), copy);
    auto number = [](std::uint8_t v) { return std::vector<std::uint8_t>{v, 0, 0, 0}; };
    auto text = [](const std::string& t) { return std::vector<std::uint8_t>(t.begin(), t.end()); };
    const std::vector<std::uint8_t> block = tessaphon_host::make_settings_block({{"plugin_on", number(1)},
                                                                                 {"replace_in_one_step", number(1)},
                                                                                 {"on_quit", number(0)},
                                                                                 {"use_titleformat", number(0)},
                                                                                 {"file_name", text(utf8(output))},
                                                                                 {"stopped_string", text("second")}});
    std::ofstream(profile / "copy.settings", std::ios::binary)
        .write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));

    tessaphon_host::host_options options;
    options.echo_console = false;
    options.profile_dir = utf8(profile);
    app = std::make_unique<host_app>(options);
    std::string error;
    ASSERT_TRUE(app->load(utf8(component_path()), &error)) << error;
    ASSERT_TRUE(app->add_component(utf8(copy), &error)) << error;
    app->set_component_setting("plugin_on", 1);
    app->set_component_setting("replace_in_one_step", 1);
    app->set_component_setting("on_quit", 0);
    app->set_component_setting("use_titleformat", 0);
    app->set_component_setting("file_name", utf8(output));
    app->set_component_setting("stopped_string", "first");
    std::ofstream(output, std::ios::binary) << "old";
    auto beside = [&] {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            if (e.is_regular_file() && e.path() != output)
                names.push_back(utf8(e.path().filename()));
        return names;
    };
    {
        file_reader reader(output);
        ASSERT_TRUE(reader.holding());
        app->start();
        EXPECT_EQ(file_text(output), "old") << "a copy wrote in place";
        const std::vector<std::string> waiting = beside();
        EXPECT_EQ(waiting.size(), 2u) << "the copies' new files";
        reader.let_go();
    }
    app->advance(300);
    EXPECT_EQ(file_text(output), "second");
    EXPECT_TRUE(beside().empty());
    EXPECT_TRUE(errors().empty());
    app->shutdown();
}

#ifdef _WIN32
// The library's own calls of SetFileInformationByHandle: the POSIX rename refused as Wine 8 and a
// file system without it refuse it, each new name it was given kept; every other request goes on.
namespace posix_rename_fake {
std::vector<std::wstring> names;
void* original = nullptr;
struct rename_info {
    DWORD flags;
    HANDLE root_directory;
    DWORD name_bytes;
    WCHAR name[1];
};
BOOL WINAPI set_file_information(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size)
{
    constexpr int rename_info_ex = 22;
    if (static_cast<int>(kind) == rename_info_ex) {
        const auto* rename = static_cast<const rename_info*>(info);
        names.emplace_back(rename->name, rename->name_bytes / sizeof(WCHAR));
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    using call = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
    return reinterpret_cast<call>(original)(file, kind, info, size);
}
} // namespace posix_rename_fake

std::wstring full_path(const fs::path& path)
{
    wchar_t full[MAX_PATH];
    DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return std::wstring(full, n < MAX_PATH ? n : 0);
}

// The shipped library asks for the POSIX rename once per path, with the path made absolute and
// resolved as the form documents, whatever was typed; refused there, the other rename puts the
// file in place and the POSIX form is not asked again for that path. A new path asks again: the
// library is loaded anew with another file_name while a reference of the test keeps its image,
// and whatever it keeps for the process, in place.
TEST_F(engine_integration, the_posix_rename_is_asked_once_per_path_with_its_absolute_name)
{
    HMODULE kept = LoadLibraryW(component_path().c_str());
    ASSERT_NE(kept, nullptr);
    test_support::redirect_import(kept, "SetFileInformationByHandle",
                                  reinterpret_cast<void*>(&posix_rename_fake::set_file_information),
                                  &posix_rename_fake::original);
    ASSERT_NE(posix_rename_fake::original, nullptr);
    posix_rename_fake::names.clear();
    fs::create_directories(folder / "sub");
    const std::string paths[] = {utf8(folder) + "/sub/../first.txt", utf8(folder / "second.txt")};
    for (const std::string& path : paths) {
        if (path != paths[0]) {
            app->unload();
            ASSERT_TRUE(app->load(utf8(component_path())));
            app->set_component_setting("plugin_on", 1);
        }
        app->set_component_setting("append_text", 0);
        app->set_component_setting("replace_in_one_step", 1);
        app->set_component_setting("file_name", path);
        app->start();
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(app->components().run_menu_command("Scribbet/Write text file now"));
        EXPECT_TRUE(errors().empty());
        app->shutdown();
    }
    EXPECT_EQ(posix_rename_fake::names,
              (std::vector<std::wstring>{full_path(folder / "first.txt"), full_path(folder / "second.txt")}));
    for (const char* name : {"first.txt", "second.txt"})
        EXPECT_EQ(file_text(folder / name), "tessaphon not running.") << name;
    app->unload();
    app.reset();
    FreeLibrary(kept);
}

// The shipped library meets a disk that fills part-way through an append, and a heap with no room
// for the path's UTF-16 copy (a path of some 300 characters, the heap failing from twice its
// length), each at a path of its own, since the library keeps a path's copies for the next write:
// each is a failed write, reported, with the file as it was; once the fault is gone the next write
// appends as usual.
TEST_F(engine_integration, the_shipped_library_keeps_the_file_whole_when_a_write_meets_a_fault)
{
    const HMODULE library = GetModuleHandleW(component_path().c_str());
    ASSERT_NE(library, nullptr);
    struct fault {
        const char* name;
        char letter;
        void (*make)(HMODULE, const fs::path&);
        void (*clear)(HMODULE);
    };
    const fault faults[] = {
        {"the disk fills part-way", 'd', [](HMODULE m, const fs::path&) { test_support::limit_file_writes(m, 3); },
         test_support::lift_file_write_limit},
        {"no memory for the path's copy", 'm',
         [](HMODULE m, const fs::path& p) { test_support::fail_heap_from(m, 2 * p.u16string().size()); },
         test_support::lift_heap_failure},
    };
    for (const fault& f : faults) {
        SCOPED_TRACE(f.name);
        const fs::path path = folder / (std::string(246, f.letter) + ".txt");
        app->set_component_setting("file_name", utf8(path));
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "earlier";
        const std::size_t errors_before = errors().size();
        // From the start, so that the path is new to the library when the fault meets it.
        f.make(library, path);
        app->start();
        const bool ran = app->components().run_menu_command("Scribbet/Write text file now");
        f.clear(library);
        ASSERT_TRUE(ran);
        const std::vector<tessaphon_host::log_entry> reported = errors();
        ASSERT_GT(reported.size(), errors_before) << "the failure was not reported";
        EXPECT_EQ(reported.back().message.rfind("error 1 - ", 0), 0u) << reported.back().message;
        EXPECT_EQ(file_text(path), "earlier");

        ASSERT_TRUE(app->components().run_menu_command("Scribbet/Write text file now"));
        EXPECT_EQ(errors().size(), reported.size());
        const std::string after = file_text(path);
        EXPECT_EQ(after.rfind("earlier|", 0), 0u) << after;
        EXPECT_GT(after.size(), std::string("earlier|").size());
        app->shutdown();
    }
}
#endif

TEST_F(engine_integration, reset_while_the_timer_runs_leaves_it_to_shutdown)
{
    app->set_component_setting("timer_setting", 1);
    app->set_component_setting("write_timer", 100);
    app->start();
    app->components().link()->reset_settings();
#ifndef _WIN32
    EXPECT_EQ(posix_timer_count(), 1u);
#endif
    // The main switch is back off and the file name back to its default: ticks write nothing.
    std::size_t written = entries().size();
    app->advance(350);
    EXPECT_EQ(entries().size(), written);
    app->shutdown();
#ifndef _WIN32
    EXPECT_EQ(posix_timer_count(), 0u);
#endif
}

TEST_F(engine_integration, open_failures_reach_the_console_loud_once)
{
    app->set_component_setting("file_name", utf8(folder / "missing" / "now.txt"));
    app->start();
    ASSERT_TRUE(app->components().run_menu_command("Scribbet/Write text file now"));
    std::vector<tessaphon_host::log_entry> reported = errors();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].severity, 3);
    EXPECT_EQ(reported[1].severity, 2);
    EXPECT_EQ(reported[0].source, app->components().module_name());
    EXPECT_NE(reported[0].message.find(utf8(folder / "missing" / "now.txt")), std::string::npos);
    // Switched off for good: the saved settings say so.
    app->shutdown();
    app->unload();
    app->load(utf8(component_path()));
    app->start();
    app->components().run_menu_command("Scribbet/Write text file now");
    EXPECT_EQ(errors().back().severity, 2);
}

TEST_F(engine_integration, default_scripts_through_the_host_formatter)
{
    app->components().set_stored_settings({});
    app->set_component_setting("plugin_on", 1);
    app->set_component_setting("file_name", utf8(output));
    app->set_component_setting("file_format", 1);
    app->start();
    app->player().play(0);
    EXPECT_EQ(file_text(output), "\xEF\xBB\xBFNow Playing:\r\nA\r\nOne\r\n");
    app->player().pause();
    EXPECT_EQ(file_text(output), "\xEF\xBB\xBFPaused:\r\nA\r\nOne\r\n");
    app->player().stop();
    EXPECT_EQ(file_text(output), "\xEF\xBB\xBFStopped.");
    app->player().play(2);
    app->advance(600);
    EXPECT_EQ(file_text(output), "\xEF\xBB\xBFStopped (end of playlist)");
}

TEST_F(engine_integration, utf16_file_in_a_non_ascii_folder)
{
    fs::path greek = folder / fs::u8path("\xCE\x9C\xCE\xBF\xCF\x85\xCF\x83\xCE\xB9\xCE\xBA\xCE\xAE");
    fs::create_directories(greek);
    fs::path path = greek / fs::u8path("\xF0\x9F\x8E\xB5.txt");
    app->set_component_setting("file_name", utf8(path));
    app->set_component_setting("file_format", 2);
    app->set_component_setting("app_sep", "\r\n");
    app->set_component_setting("stopped_string", "\xC3\xA9");
    app->start();
    app->shutdown();
    EXPECT_EQ(file_text(path),
              std::string("\xFF\xFE\xE9\x00\x0D\x00\x0A\x00", 8) +
                  std::string("t\0e\0s\0s\0a\0p\0h\0o\0n\0 \0n\0o\0t\0 \0r\0u\0n\0n\0i\0n\0g\0.\0", 44));
    EXPECT_TRUE(errors().empty());
}

// Append mode meets every kind of start of file in every encoding. Formats 0 to 2 take a file
// without a mark for ANSI; UTF-8 without a mark (3) treats a marked file as they do, and a file
// without one as UTF-8 only when it is UTF-8 to its last byte, else as ANSI with error 4. The text
// "Né" and the separator CR LF then go out in the encoding that wins.
struct start_of_file {
    const char* name;
    std::optional<std::string> before; // none: no file
    std::int32_t marked_or_ansi;       // what formats 0 to 2 continue it as (-1: as a new file)
    std::int32_t as_utf8_no_mark;      // what format 3 continues it as
    bool no_separator = false;         // a mark and nothing else: the text follows it directly
};

std::string text_in(std::int32_t encoding)
{
    switch (encoding) {
    case 0:
        return "N\xE9";
    case 2:
        return std::string("N\0\xE9\0", 4);
    default:
        return "N\xC3\xA9";
    }
}

std::string separator_in(std::int32_t encoding)
{
    return encoding == 2 ? std::string("\r\0\n\0", 4) : "\r\n";
}

const std::string mark_of[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", ""};

const std::string long_ascii(9000, 'a');
std::string many_two_byte_forms()
{
    std::string s = "a";
    for (int i = 0; i < 5000; ++i)
        s += "\xC3\xA9";
    return s;
}

const start_of_file starts[] = {
    {"no file", std::nullopt, -1, -1},
    {"empty file", "", -1, -1},
    {"UTF-16LE mark alone", "\xFF\xFE", 2, 2, true},
    {"UTF-16LE mark and text", std::string("\xFF\xFE\x41\0", 4), 2, 2},
    {"UTF-8 mark alone", "\xEF\xBB\xBF", 1, 3, true},
    {"UTF-8 mark and text", "\xEF\xBB\xBF\x41", 1, 3},
    {"UTF-16BE mark", std::string("\xFE\xFF\0A", 4), 0, 0},
    {"UTF-32LE mark", std::string("\xFF\xFE\0\0", 4), 2, 2},
    {"UTF-32BE mark", std::string("\0\0\xFE\xFF", 4), 0, 0},
    {"lone ASCII byte", "A", 0, 3},
    {"lone Windows-1252 byte", "\xE9", 0, 0},
    {"ASCII", "Artist - Title", 0, 3},
    {"UTF-8 with two-byte forms", "Caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9", 0, 3},
    {"UTF-8 with a four-byte form", "\xF0\x9F\x8E\xB5 x", 0, 3},
    {"UTF-8 forms across every read of a long file", many_two_byte_forms(), 0, 3},
    {"Windows-1252", "Caf\xE9 r\xE9sum\xE9", 0, 0},
    {"Windows-1252 after a long ASCII start", long_ascii + "\xE9", 0, 0},
    {"a UTF-8 form cut by the end of the file", "Caf\xC3", 0, 0},
    {"a surrogate in UTF-8 form", "a\xED\xA0\x80", 0, 0},
    {"an overlong form", "a\xC0\xAE", 0, 0},
    {"a five-byte form", "a\xF8\x88\x80\x80\x80", 0, 0},
};

TEST_F(engine_integration, append_continues_every_start_of_file_in_the_encoding_that_wins)
{
    app.reset();
    int file_number = 0;
    for (const start_of_file& start : starts) {
        for (std::int32_t format = 0; format <= 3; ++format) {
            SCOPED_TRACE(std::string(start.name) + ", file_format " + std::to_string(format));
            fs::path path = folder / ("start-" + std::to_string(++file_number) + ".txt");
            if (start.before)
                std::ofstream(path, std::ios::binary) << *start.before;
            ASSERT_NO_FATAL_FAILURE(load_appending_to(path));
            app->set_component_setting("file_format", format);
            app->set_component_setting("app_sep", "\r\n");
            app->set_component_setting("stopped_string", "N\xC3\xA9");
            app->start();

            std::int32_t wins = format == 3 ? start.as_utf8_no_mark : start.marked_or_ansi;
            std::string expected;
            if (wins < 0) {
                wins = format;
                expected = mark_of[format] + text_in(format);
            } else {
                expected = *start.before + (start.no_separator ? "" : separator_in(wins)) + text_in(wins);
            }
            EXPECT_EQ(file_text(path), expected);
            std::vector<std::string> codes;
            for (const auto& line : errors())
                codes.push_back(line.message.substr(0, 9));
            EXPECT_EQ(codes, wins == format ? std::vector<std::string>{} : std::vector<std::string>{"error 4 -"});
            app->unload();
            app.reset();
        }
    }
}

} // namespace

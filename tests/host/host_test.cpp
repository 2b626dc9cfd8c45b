// The test host with the real component loaded: its life cycle, its host settings and the
// component's search among look-alikes, the order of player events, the fields of a track, the
// reference report. Natively the clock is virtual, so times are exact; under Wine they are real.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/host_app.h"
#include "core/string_text.h"
#include "default_settings.h"
#include "tessaphon/guids.h"
#include "tessaphon/host_services.h"
#include "test_support.h"

#ifdef _WIN32
#include "gui/main_window.h"
#endif

namespace {

using tessaphon_host::host_app;
using tessaphon_host::host_options;
using tessaphon_host::play_state;
using tessaphon_host::reference_line;
using tessaphon_host::track;
using test_support::read_file;

#ifdef _WIN32
constexpr double clock_slack = 0.25; // seconds: the real message loop under Wine
#else
constexpr double clock_slack = 1e-9;
#endif

host_options quiet(host_options o = {})
{
    o.echo_console = false;
    return o;
}

// Short tracks: under Wine the host's clock is the real one.
std::vector<track> three_tracks()
{
    return {
        {"/music/Kestrel Bay/Low Tide/01 One.flac",
         0.4,
         {{"artist", "Kestrel Bay"}, {"title", "One"}, {"album", "Low Tide"}},
         0},
        {"/music/Kestrel Bay/Low Tide/02 Two.flac", 0.6, {{"artist", "Kestrel Bay"}, {"title", "Two"}}, 0},
        {"/music/Other/Three.mp3", 0.3, {{"title", "Three"}}, 0},
    };
}

// Every write appends its text to a scratch file, "|" between entries; start-up and quit write
// nothing.
void write_every_event(host_app& app, const std::string& file)
{
    app.set_component_setting("file_name", file);
    app.set_component_setting("plugin_on", 1);
    app.set_component_setting("append_text", 1);
    app.set_component_setting("app_sep", "|");
    app.set_component_setting("format_string_new", "T:%title%$if(%_is_paused%,' (paused)',)");
    app.set_component_setting("stopped_string", "S:%_stop_reason%");
    app.set_component_setting("on_init", 0);
    app.set_component_setting("on_quit", 0);
}

const reference_line* line_for(const tessaphon_host::reference_report& r, const std::string& object)
{
    for (const reference_line& l : r.lines)
        if (l.object == object)
            return &l;
    return nullptr;
}

class host_fixture : public testing::Test {
protected:
    void load(host_app& app)
    {
        std::string error;
        ASSERT_TRUE(app.load(test_support::utf8(test_support::component_path()), &error)) << error;
    }

    test_support::scratch_folder scratch{"tessaphon-host"};
    std::string output = scratch.file("out.txt");
};

// --- life cycle -------------------------------------------------------------------------------

using host_app_life = host_fixture;

TEST_F(host_app_life, settings_go_in_before_start_and_come_back_to_the_profile)
{
    std::string profile = scratch.file("profile");
    {
        host_options o;
        o.profile_dir = profile; // does not exist yet
        host_app app(quiet(o));
        load(app);
        app.set_component_setting("file_name", output);
        app.set_component_setting("plugin_on", 1);
        app.set_component_setting("use_titleformat", 0);
        app.set_component_setting("stopped_string", "started");
        app.set_component_setting("quit_string", "bye");
        app.set_component_setting("append_text", 1);
        app.set_component_setting("app_sep", "|");
        app.start();
        // The start-up text used the stored settings, so they were in place before on_start.
        EXPECT_EQ(read_file(output), "started");
        EXPECT_EQ(app.components().module_name(), "scribbet");

        const std::vector<std::string> opening = {
            "tessaphon_get_interface",
            "interface_version",
            "get_services",
            "load_settings " + std::to_string(app.components().stored_settings().size()),
            "set_module_names",
            "on_start #1",
            "on_start #2",
            "on_start #3",
        };
        std::vector<std::string> trace = app.call_trace();
        ASSERT_GE(trace.size(), opening.size());
        EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(opening.size())),
                  opening);

        ASSERT_TRUE(app.shutdown());
        EXPECT_EQ(read_file(output), "started|bye");
        trace = app.call_trace();
        const std::vector<std::string> closing = {"on_shutdown #1", "on_shutdown #2", "on_shutdown #3",
                                                  "save_settings"};
        ASSERT_GE(trace.size(), closing.size());
        EXPECT_EQ(std::vector<std::string>(trace.end() - static_cast<std::ptrdiff_t>(closing.size()), trace.end()),
                  closing);

        std::string saved = profile + "/scribbet.settings";
        EXPECT_EQ(test_support::read_bytes(saved), app.components().stored_settings());
        bool complete = false;
        auto records = tessaphon_host::parse_settings_block(app.components().stored_settings(), &complete);
        EXPECT_TRUE(complete);
        std::vector<std::string> keys, expected;
        for (const auto& r : records)
            keys.push_back(r.key);
        for (const test_support::setting_record& r : test_support::default_settings())
            expected.push_back(r.key);
        EXPECT_EQ(keys, expected);
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(profile)))
            EXPECT_EQ(entry.path().filename().u8string(), "scribbet.settings") << "nothing else is left behind";
        app.unload();
        EXPECT_TRUE(app.references().clean()) << app.references().text();
    }
    // The next run starts from what the last one saved.
    host_options o;
    o.profile_dir = profile;
    host_app again(quiet(o));
    load(again);
    EXPECT_EQ(again.components().stored_settings(), test_support::read_bytes(profile + "/scribbet.settings"));
    again.start();
    EXPECT_EQ(read_file(output), "started|bye|started");
}

TEST_F(host_app_life, restart_after_shutdown_starts_each_service_once_more)
{
    host_app app(quiet());
    load(app);
    app.set_component_setting("file_name", output);
    app.set_component_setting("plugin_on", 1);
    app.set_component_setting("use_titleformat", 0);
    app.set_component_setting("stopped_string", "up");
    app.set_component_setting("append_text", 1);
    app.set_component_setting("app_sep", "|");
    app.set_component_setting("quit_string", "down");
    app.start();
    app.shutdown();
    app.start();
    EXPECT_EQ(read_file(output), "up|down|up");
    std::vector<std::string> trace = app.call_trace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "on_start #1"), 2);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "on_start #4"), 0);
    app.unload();
    EXPECT_TRUE(app.references().clean()) << app.references().text();
}

TEST_F(host_app_life, load_refuses_what_is_not_a_component)
{
    struct bad_case {
        std::string path;
        const char* why;
    };
#ifdef _WIN32
    const char* no_export = "utf8api.dll";
#else
    const char* no_export = "utf8api.so";
#endif
    const bad_case cases[] = {
        {scratch.file("missing.so"), "cannot load"},
        {test_support::utf8(test_support::program_folder() / no_export), "no export tessaphon_get_interface"},
    };
    for (const bad_case& c : cases) {
        host_app app(quiet());
        std::string error;
        EXPECT_FALSE(app.load(c.path, &error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_FALSE(app.loaded());
        app.start(); // nothing to start: no crash, nothing happens
        EXPECT_FALSE(app.started());
    }
}

// As the player loads every library of its components folder: a second component with its own
// settings file hears the same start, events and shut-down, and its page and command join the
// first one's.
TEST_F(host_app_life, a_further_component_runs_beside_the_first_with_its_own_settings)
{
    std::string profile = scratch.file("profile");
    std::filesystem::create_directories(std::filesystem::u8path(profile));
    std::filesystem::path copy = std::filesystem::u8path(scratch.file("second")) /
                                 ("copy" + test_support::component_path().extension().string());
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(test_support::component_path(), copy);
    std::string second_out = scratch.file("second.txt");
    auto number = [](std::int32_t v) {
        std::uint32_t u = static_cast<std::uint32_t>(v);
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                                         static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
    };
    auto text = [](const std::string& t) { return std::vector<std::uint8_t>(t.begin(), t.end()); };
    std::vector<std::uint8_t> block = tessaphon_host::make_settings_block({{"plugin_on", number(1)},
                                                                           {"on_quit", number(1)},
                                                                           {"file_name", text(second_out)},
                                                                           {"quit_string", text("second quits")}});
    std::ofstream(std::filesystem::u8path(profile) / "copy.settings", std::ios::binary)
        .write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));

    host_options o;
    o.profile_dir = profile;
    host_app app(quiet(o));
    load(app);
    std::string error;
    EXPECT_FALSE(app.add_component(scratch.file("missing.so"), &error));
    EXPECT_NE(error.find("cannot load"), std::string::npos) << error;
    ASSERT_TRUE(app.add_component(test_support::utf8(copy), &error)) << error;
    EXPECT_EQ(app.components().count(), 2u);
    app.set_component_setting("file_name", output);
    app.set_component_setting("plugin_on", 1);
    app.set_component_setting("quit_string", "first quits");
    app.start();
    EXPECT_EQ(app.components().prefs_pages().size(), 6u)
        << "each one's main page, its page of more files and its cover image page";
    EXPECT_EQ(app.components().menu_paths(),
              (std::vector<std::string>{"Scribbet/Write text file now", "Scribbet/Write text file now"}));
    const std::vector<std::string>& trace = app.call_trace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "set_module_names (copy)"), trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "on_start #2"), trace.end());
    EXPECT_TRUE(app.shutdown());
    EXPECT_EQ(read_file(output), "first quits");
    EXPECT_EQ(read_file(second_out), "second quits");
    // Each kept its own file.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(profile) / "scribbet.settings"));
    // The second one's file now holds every setting it saves, not only the four written above.
    EXPECT_GT(std::filesystem::file_size(std::filesystem::u8path(profile) / "copy.settings"), block.size());
    app.unload();
    EXPECT_TRUE(app.references().clean()) << app.references().text();
}

TEST_F(host_app_life, console_keeps_the_component_messages_with_their_source)
{
    host_app app(quiet());
    load(app);
    app.set_component_setting("file_name", scratch.file("no such folder/out.txt"));
    app.set_component_setting("plugin_on", 1);
    app.start();
    ASSERT_FALSE(app.console().lines().empty());
    const tessaphon_host::log_entry& first = app.console().lines().front();
    EXPECT_EQ(first.message.rfind("error ", 0), 0u) << first.message;
    EXPECT_EQ(first.source, "scribbet");
    EXPECT_TRUE(first.severity == 2 || first.severity == 3) << first.severity;
    EXPECT_TRUE(app.console().contains("error "));
}

TEST_F(host_app_life, timers_fire_as_the_clock_advances)
{
    host_app app(quiet());
    load(app);
    app.set_component_setting("file_name", output);
    app.set_component_setting("plugin_on", 1);
    app.set_component_setting("append_text", 1);
    app.set_component_setting("app_sep", "");
    app.set_component_setting("use_titleformat", 0);
    app.set_component_setting("stopped_string", "S");
    app.set_component_setting("timer_setting", 1);
    app.set_component_setting("write_timer", 100);
    app.set_component_setting("quit_string", "Q");
    app.start(); // the start-up write, then the timer's first refresh
    EXPECT_EQ(read_file(output), "SS");
    app.advance(1000);
    std::size_t writes = read_file(output).size();
#ifdef _WIN32
    EXPECT_GE(writes, 6u);
    EXPECT_LE(writes, 13u);
#else
    EXPECT_EQ(writes, 12u);
#endif
    app.shutdown();
    app.advance(500);
    EXPECT_EQ(read_file(output).size(), writes + 1) << "the quit text, then no more ticks";
}

#ifdef _WIN32
// The program's loop: the component's parent window is the main window, and closing it ends the loop.
TEST_F(host_app_life, closing_the_main_window_ends_the_message_loop)
{
    tessaphon_host::main_window main_window;
    host_app app(quiet());
    ASSERT_TRUE(tessaphon_host::open_main_window(main_window, app));
    load(app);
    HWND main = app.services().main_window();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(app.services().callback()->get_main_window(), main);
    app.start();
    PostMessageW(main, WM_CLOSE, 0, 0);
    app.run_until_quit();
    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(app.services().main_window(), nullptr);
}

// Windows the component leaves open are asked to close before its library goes.
tessaphon::dialog_tracker* closing_tracker = nullptr;

INT_PTR CALLBACK closes_itself(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        closing_tracker->remove_window(window);
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

INT_PTR CALLBACK will_not_close(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG || message == WM_CLOSE;
}

TEST_F(host_app_life, unload_closes_the_windows_left_open)
{
    struct window_case {
        DLGPROC proc;
        bool clean;
    };
    const window_case cases[] = {{closes_itself, true}, {will_not_close, false}};
    for (const window_case& c : cases) {
        host_app app(quiet());
        load(app);
        app.start();
        auto* tracker = static_cast<tessaphon::dialog_tracker*>(
            app.services().callback()->enumerate_instances(&tessaphon::dialog_tracker_class, 0));
        closing_tracker = tracker;
        HWND w = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(300), nullptr, c.proc, 0);
        ASSERT_NE(w, nullptr);
        tracker->add_window(w);
        tracker->release();
        app.unload();
        EXPECT_FALSE(IsWindow(w));
        EXPECT_TRUE(app.services().tracked_windows().empty());
        EXPECT_EQ(app.references().clean(), c.clean) << app.references().text();
    }
}
#endif

// --- host settings ----------------------------------------------------------------------------

using host_settings = host_fixture;

TEST_F(host_settings, component_finds_the_real_settings_among_decoys_and_releases_the_rest)
{
    host_options o;
    o.decoy_settings = true;
    host_app app(quiet(o));
    load(app);
    write_every_event(app, output);
    app.set_component_setting("stopped_string", "%_playback_order_state%/%_stop_after_current_state%");
    app.set_component_setting("on_flow_change", 1);
    app.set_component_setting("on_sac_change", 1);
    app.start();
    EXPECT_EQ(read_file(output), "<missing>");
    ASSERT_TRUE(app.player().set_flow_control("Random"));
    app.player().set_stop_after_current(1);
    EXPECT_EQ(read_file(output), "Random/0|Random/1");
    app.unload();

    tessaphon_host::reference_report r = app.references();
    EXPECT_TRUE(r.clean()) << r.text();
    const reference_line* flow = line_for(r, "host setting \"CORE/Playback flow control\" (text)");
    const reference_line* sac = line_for(r, "host setting \"CORE/Stop after current\" (integer)");
    ASSERT_NE(flow, nullptr) << r.text();
    ASSERT_NE(sac, nullptr) << r.text();
    EXPECT_EQ(flow->status, reference_line::verdict::kept);
    EXPECT_EQ(sac->status, reference_line::verdict::kept);
    int decoys_seen = 0;
    for (const reference_line& l : r.lines)
        if (l.object.find("host setting") == 0 && &l != flow && &l != sac) {
            ++decoys_seen;
            EXPECT_EQ(l.status, reference_line::verdict::balanced) << l.object;
        }
    EXPECT_EQ(decoys_seen, 7) << r.text();
}

TEST_F(host_settings, name_matches_regardless_of_case)
{
    host_app app(quiet());
    app.services().add_setting(
        {"core/PLAYBACK flow CONTROL", tessaphon::host_setting_text_type, true, "Shuffle (tracks)", 0});
    load(app);
    write_every_event(app, output);
    app.set_component_setting("stopped_string", "%_playback_order_state%");
    app.set_component_setting("on_flow_change", 1);
    app.start();
    ASSERT_TRUE(app.components().run_menu_command("Scribbet/Write text file now"));
    EXPECT_EQ(read_file(output), "Shuffle (tracks)");
    // The component watches the look-alike it found first, so a change of the real one is not heard.
    app.player().set_flow_control("Random");
    EXPECT_EQ(read_file(output), "Shuffle (tracks)");
    app.unload();
    tessaphon_host::reference_report r = app.references();
    const reference_line* found = line_for(r, "host setting \"core/PLAYBACK flow CONTROL\" (text)");
    ASSERT_NE(found, nullptr) << r.text();
    EXPECT_EQ(found->status, reference_line::verdict::kept);
    EXPECT_TRUE(r.clean()) << r.text();
}

TEST_F(host_settings, watchers_hear_every_change_and_only_changes)
{
    host_app app(quiet());
    load(app);
    write_every_event(app, output);
    app.set_component_setting("use_titleformat", 0);
    app.set_component_setting("stopped_string", "C");
    app.set_component_setting("on_flow_change", 1);
    app.set_component_setting("on_sac_change", 1);
    app.start();
    struct step {
        bool flow;
        const char* value;
        bool accepted;
        const char* file;
    };
    const step steps[] = {
        {true, "Repeat (track)", true, "C"}, {true, "Repeat (track)", true, "C"}, // the same value again is no change
        {true, "Sideways", false, "C"},                                           // not an order the player knows
        {false, "1", true, "C|C"},           {false, "1", true, "C|C"},           {true, "Default", true, "C|C|C"},
    };
    for (const step& s : steps) {
        if (s.flow)
            EXPECT_EQ(app.player().set_flow_control(s.value), s.accepted) << s.value;
        else
            app.player().set_stop_after_current(std::stoi(s.value));
        EXPECT_EQ(read_file(output), s.file) << s.value;
    }
    EXPECT_EQ(app.player().flow_control(), "Default");
    app.unload(); // the watches detached: no "still watched" problem
    EXPECT_TRUE(app.references().clean()) << app.references().text();
}

// --- the player -------------------------------------------------------------------------------

using player = host_fixture;

TEST_F(player, events_reach_the_component_in_the_players_order)
{
    host_app app(quiet());
    load(app);
    app.player().set_playlist(three_tracks());
    write_every_event(app, output);
    app.start();
    app.player().play(0);
    app.player().play(1); // another track requested while one plays: stop (reason 2), then the track
    app.player().edit_tag(1, "TITLE", "Two (live)"); // the playing track: the component hears of it
    app.player().edit_tag(0, "title", "Uno");        // another track: stored silently
    app.advance(700);                                // Two ends at 0.6 s: Three follows at once, no stop in between
    app.player().pause();
    app.player().unpause();
    app.advance(300);     // Three ends: end of the playlist
    app.player().pause(); // stopped: nothing to pause
    EXPECT_EQ(read_file(output), "T:One|S:3|T:Two|T:Two (live)|T:Three|T:Three (paused)|T:Three|S:2");
    EXPECT_EQ(app.player().state(), play_state::stopped);
    EXPECT_EQ(app.player().playlist()[0].tags[2].second, "Low Tide");
    EXPECT_EQ(app.player().playlist()[0].tags[1].second, "Uno");
    app.player().play(0);
    app.player().stop();
    EXPECT_EQ(read_file(output).substr(read_file(output).size() - 10), "|T:Uno|S:1");
    app.unload();
    EXPECT_TRUE(app.references().clean()) << app.references().text();
}

// What the component sees through the playback and playlist services as the player moves.
TEST_F(player, services_answer_position_and_numbers_on_the_hosts_clock)
{
    host_app app(quiet());
    std::vector<track> tracks = three_tracks();
    tracks[0].length_seconds = 10;
    app.player().set_playlist(tracks);
    tessaphon::host_callback* host = app.services().callback();
    auto* playback =
        static_cast<tessaphon::playback_service*>(host->enumerate_instances(&tessaphon::playback_service_class, 0));
    auto* playlist =
        static_cast<tessaphon::playlist_service*>(host->enumerate_instances(&tessaphon::playlist_service_class, 0));
    ASSERT_NE(playback, nullptr);
    ASSERT_NE(playlist, nullptr);

    EXPECT_FALSE(playback->is_playing());
    EXPECT_EQ(playback->now_playing(), nullptr);
    EXPECT_EQ(playlist->playlist_number(), 0);
    EXPECT_EQ(playlist->playlist_total(), 3);

    app.player().play(0);
    app.advance(1500);
    EXPECT_NEAR(playback->position(), 1.5, clock_slack);
    app.player().pause();
    EXPECT_TRUE(playback->is_playing()) << "a paused track still counts as playing";
    EXPECT_TRUE(playback->is_paused());
    double held = playback->position();
    app.advance(1000);
    EXPECT_DOUBLE_EQ(playback->position(), held);
    app.player().unpause();
    app.player().seek(9.5);
    EXPECT_NEAR(playback->position(), 9.5, clock_slack);
    app.advance(600); // past the end: the second track plays from its start
    EXPECT_EQ(playlist->playlist_number(), 2);
    EXPECT_NEAR(playback->position(), 0.1, clock_slack);
    tessaphon::track_handle* now = playback->now_playing();
    ASSERT_NE(now, nullptr);
    now->begin_info_read();
    EXPECT_DOUBLE_EQ(now->info(0)->length(), 0.6);
    now->end_info_read();
    now->release();

    app.player().set_volume(-20000);
    EXPECT_EQ(playback->volume(), -10000);
    app.player().set_volume(250);
    EXPECT_EQ(playback->volume(), 0);
    app.player().stop();
    EXPECT_FALSE(playback->is_playing());
    EXPECT_EQ(playback->position(), 0);
    EXPECT_EQ(playlist->playlist_number(), 0);
    playback->release();
    playlist->release();
    EXPECT_TRUE(app.references().clean()) << app.references().text();
}

// Where playback goes when a track ends, by playback order.
TEST_F(player, track_end_follows_the_playback_order)
{
    struct order_case {
        const char* flow;
        std::size_t from;
        int then; // index after the end, -1 stopped
    };
    const order_case cases[] = {
        {"Default", 0, 1},
        {"Default", 2, -1},
        {"Repeat (playlist)", 2, 0},
        {"Repeat (track)", 1, 1},
    };
    for (const order_case& c : cases) {
        host_app app(quiet());
        app.player().set_playlist(three_tracks());
        ASSERT_TRUE(app.player().set_flow_control(c.flow));
        app.player().play(c.from);
        app.advance(static_cast<std::uint32_t>(three_tracks()[c.from].length_seconds * 1000) + 100);
        if (c.then < 0) {
            EXPECT_EQ(app.player().state(), play_state::stopped) << c.flow;
        } else {
            EXPECT_EQ(app.player().state(), play_state::playing) << c.flow;
            EXPECT_EQ(app.player().current_index(), c.then) << c.flow << " from " << c.from;
        }
    }

    // Shuffle plays every track once before any repeats.
    host_app shuffled(quiet());
    shuffled.player().set_playlist(three_tracks());
    shuffled.player().set_flow_control("Shuffle (tracks)");
    std::set<int> seen;
    shuffled.player().next();
    for (int i = 0; i < 3; ++i) {
        seen.insert(shuffled.player().current_index());
        double left =
            shuffled.player().playlist()[static_cast<std::size_t>(shuffled.player().current_index())].length_seconds -
            shuffled.player().position();
        shuffled.advance(static_cast<std::uint32_t>(left * 1000) + 20); // just past this track's end
        if (i < 2) {
            EXPECT_EQ(shuffled.player().state(), play_state::playing);
        }
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(player, stop_after_current_stops_at_the_end_and_switches_itself_off)
{
    host_app app(quiet());
    load(app);
    app.player().set_playlist(three_tracks());
    write_every_event(app, output);
    app.start();
    app.player().play(0);
    app.player().set_stop_after_current(1);
    app.advance(600);
    EXPECT_EQ(app.player().state(), play_state::stopped);
    EXPECT_EQ(app.player().stop_after_current(), 0);
    EXPECT_EQ(read_file(output), "T:One|S:2");
    // At the end of the playlist, "next" stops as the end of a track would.
    app.player().play(2);
    app.player().next();
    EXPECT_EQ(app.player().state(), play_state::stopped);
    EXPECT_EQ(read_file(output), "T:One|S:2|T:Three|S:2");
}

// --- track handles and their fields ----------------------------------------------------------

class test_location final : public tessaphon::track_location {
public:
    explicit test_location(std::string path, std::int32_t subsong = 0) : path_(std::move(path)), subsong_(subsong) {}
    const char* get_path() override { return path_.c_str(); }
    void set_path(const char*) override {}
    std::int32_t get_subsong() override { return subsong_; }
    void set_subsong(std::int32_t) override {}
    void destroy() override {}

private:
    std::string path_;
    std::int32_t subsong_;
};

std::string format(tessaphon::track_handle* h, const char* script, const char* extra = "\0")
{
    tessaphon_host::string_text out("old");
    EXPECT_NE(h->format_title(&out, script, extra), 0) << script;
    return out.text;
}

using track_fields = host_fixture;

TEST_F(track_fields, scripts_see_tags_generic_fields_and_extra_fields)
{
    host_app app(quiet());
    std::vector<track> tracks = three_tracks();
    tracks[0].length_seconds = 215.9;
    app.player().set_playlist(tracks);
    tessaphon::host_callback* host = app.services().callback();
    auto* formatter =
        static_cast<tessaphon::title_formatter*>(host->enumerate_instances(&tessaphon::title_formatter_class, 0));
    ASSERT_NE(formatter, nullptr);
    test_location location(tracks[0].path);
    tessaphon::track_handle* h = formatter->handle_for(&location);

    const char extra[] = "is_paused=1\0volume=-1.00 dB\0odd=a=b\0\0";
    struct field_case {
        const char* script;
        const char* expected;
    };
    const field_case cases[] = {
        {"%artist% - %TITLE%", "Kestrel Bay - One"},
        {"[%comment%]", ""},
        {"%_path%", "/music/Kestrel Bay/Low Tide/01 One.flac"},
        {"%_path_raw%", "file:///music/Kestrel%20Bay/Low%20Tide/01%20One.flac"},
        {"%_filename%", "01 One"},
        {"%_filename_ext%", "01 One.flac"},
        {"%_directoryname%", "Low Tide"},
        {"%_subsong%", "0"},
        {"%_length%", "3:35"},
        {"%_length_seconds%", "215"},
        {"%_Is_Paused%|%_volume%|%_odd%", "1|-1.00 dB|a=b"},
        {"[%_stop_reason%]", ""},
    };
    for (const field_case& c : cases)
        EXPECT_EQ(format(h, c.script, extra), c.expected) << c.script;
    // The version the program's --version prints, marked as the test host's.
    EXPECT_EQ(format(h, "%_tessaphon_version%"), TESSAPHON_VERSION " (test host)");
    h->release();
    formatter->release();
    EXPECT_TRUE(app.references().clean()) << app.references().text();
}

TEST_F(track_fields, dummy_track_has_its_path_and_nothing_else)
{
    host_app app(quiet());
    tessaphon::host_callback* host = app.services().callback();
    auto* formatter =
        static_cast<tessaphon::title_formatter*>(host->enumerate_instances(&tessaphon::title_formatter_class, 0));
    ASSERT_NE(formatter, nullptr);
    test_location silence("silence://1");
    tessaphon::track_handle* h = formatter->handle_for(&silence);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(format(h, "%_path%|[%artist%]|[%title%]|%_length%"), "silence://1|||0:00");
    h->begin_info_read();
    ASSERT_NE(h->info(0), nullptr);
    EXPECT_EQ(h->info(0)->length(), 0);
    h->end_info_read();
    // One handle per location, each reference counted on its own.
    tessaphon::track_handle* again = formatter->handle_for(&silence);
    EXPECT_EQ(again, h);
    again->release();
    h->release();
    formatter->release();
    tessaphon_host::reference_report r = app.references();
    EXPECT_TRUE(r.clean()) << r.text();
    const reference_line* line = line_for(r, "track handle \"silence://1\"");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->status, reference_line::verdict::balanced);
}

// --- the reference report --------------------------------------------------------------------

TEST(reference_report, names_leaks_over_releases_and_broken_pairs)
{
    host_app app(quiet());
    tessaphon::host_callback* host = app.services().callback();
    auto take = [&](const tessaphon::guid& cls) { return host->enumerate_instances(&cls, 0); };
    take(tessaphon::log_service_class);      // never given back
    take(tessaphon::playback_service_class); // kept by design: one is allowed
    take(tessaphon::playlist_service_class);
    take(tessaphon::playlist_service_class); // two are not
    auto* tracker = static_cast<tessaphon::dialog_tracker*>(take(tessaphon::dialog_tracker_class));
    tracker->release();
    tracker->release(); // one more than taken
    int a = 0, b = 0;
    auto window_a = reinterpret_cast<tessaphon::window>(&a);
    auto window_b = reinterpret_cast<tessaphon::window>(&b);
    tracker->add_window(window_a);
    tracker->add_window(window_a);
    tracker->remove_window(window_b);
    tracker->remove_window(window_a);

    tessaphon_host::reference_report r = app.references();
    EXPECT_FALSE(r.clean());
    struct expected_line {
        const char* object;
        reference_line::verdict status;
        std::int64_t outstanding;
    };
    const expected_line expected[] = {
        {"log service", reference_line::verdict::leaked, 1},
        {"playback service", reference_line::verdict::kept, 1},
        {"playlist service", reference_line::verdict::leaked, 2},
        {"dialog tracker", reference_line::verdict::over_released, -1},
    };
    for (const expected_line& e : expected) {
        const reference_line* l = line_for(r, e.object);
        ASSERT_NE(l, nullptr) << e.object;
        EXPECT_EQ(l->status, e.status) << e.object;
        EXPECT_EQ(l->outstanding, e.outstanding) << e.object;
    }
    EXPECT_EQ(r.problems, (std::vector<std::string>{"dialog tracker: window added twice",
                                                    "dialog tracker: remove_window of a window never added"}));
    std::string text = r.text();
    EXPECT_NE(text.find("log service: LEAKED (1 outstanding)"), std::string::npos) << text;
    EXPECT_NE(text.find("dialog tracker: OVER-RELEASED (-1 outstanding)"), std::string::npos) << text;
    EXPECT_NE(text.find("playback service: kept"), std::string::npos) << text;
}

TEST(reference_report, enumeration_ends_past_the_last_instance)
{
    host_options o;
    o.decoy_settings = true;
    host_app app(quiet(o));
    tessaphon::host_callback* host = app.services().callback();
    const tessaphon::guid unknown{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(host->enumerate_instances(&tessaphon::log_service_class, 1), nullptr);
    EXPECT_EQ(host->enumerate_instances(&tessaphon::log_service_class, -1), nullptr);
    EXPECT_EQ(host->enumerate_instances(&unknown, 0), nullptr);
    EXPECT_EQ(host->enumerate_instances(nullptr, 0), nullptr);
    int settings = 0;
    while (tessaphon::service_object* s = host->enumerate_instances(&tessaphon::host_setting_class, settings)) {
        s->release();
        ++settings;
    }
    EXPECT_EQ(settings, 9) << "seven decoys and the two real settings";
    EXPECT_TRUE(app.references().clean()) << app.references().text();
}

// Each dialog tracker keeps its own list; the default host offers one.
TEST(reference_report, dialog_trackers_are_separate_instances)
{
    host_options o;
    o.dialog_trackers = 2;
    host_app app(quiet(o));
    tessaphon::host_callback* host = app.services().callback();
    auto* first =
        static_cast<tessaphon::dialog_tracker*>(host->enumerate_instances(&tessaphon::dialog_tracker_class, 0));
    auto* second =
        static_cast<tessaphon::dialog_tracker*>(host->enumerate_instances(&tessaphon::dialog_tracker_class, 1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(host->enumerate_instances(&tessaphon::dialog_tracker_class, 2), nullptr);
    int a = 0;
    auto window = reinterpret_cast<tessaphon::window>(&a);
    second->add_window(window);
    EXPECT_TRUE(app.services().tracked_windows(0).empty());
    EXPECT_EQ(app.services().tracked_windows(1), std::vector<tessaphon::window>{window});
    EXPECT_TRUE(app.services().tracked_windows(2).empty());
    first->remove_window(window);
    first->release();
    second->release();
    EXPECT_EQ(app.references().problems,
              std::vector<std::string>{"dialog tracker: remove_window of a window never added"});

    host_app single(quiet());
    tessaphon::service_object* only =
        single.services().callback()->enumerate_instances(&tessaphon::dialog_tracker_class, 0);
    ASSERT_NE(only, nullptr);
    only->release();
    EXPECT_EQ(single.services().callback()->enumerate_instances(&tessaphon::dialog_tracker_class, 1), nullptr);
}

// --- the stored block -------------------------------------------------------------------------

TEST(settings_block, component_setting_replaces_its_record_and_drops_duplicates)
{
    using tessaphon_host::settings_record;
    host_app app(quiet());
    app.components().set_stored_settings(tessaphon_host::make_settings_block(
        {{"plugin_on", {0, 0, 0, 0}}, {"file_name", {'a'}}, {"plugin_on", {2, 0, 0, 0}}}));
    app.set_component_setting("plugin_on", 1);
    app.set_component_setting("quit_string", "bye");
    bool complete = false;
    std::vector<settings_record> records =
        tessaphon_host::parse_settings_block(app.components().stored_settings(), &complete);
    EXPECT_TRUE(complete);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].key, "plugin_on");
    EXPECT_EQ(records[0].data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(records[1].key, "file_name");
    EXPECT_EQ(records[2].key, "quit_string");
    EXPECT_EQ(records[2].data, (std::vector<std::uint8_t>{'b', 'y', 'e'}));
}

TEST(settings_block, parse_stops_at_a_damaged_record)
{
    using bytes = std::vector<std::uint8_t>;
    const bytes good = {1, 0, 0, 0, 'k', 1, 0, 0, 0, 'v'};
    struct damage_case {
        const char* what;
        bytes tail;
    };
    const damage_case cases[] = {
        {"short length", {1, 0}},
        {"zero key length", {0, 0, 0, 0}},
        {"negative key length", {0xFF, 0xFF, 0xFF, 0xFF, 'x'}},
        {"key past the end", {9, 0, 0, 0, 'x'}},
        {"negative data length", {1, 0, 0, 0, 'x', 0xFE, 0xFF, 0xFF, 0xFF}},
        {"data past the end", {1, 0, 0, 0, 'x', 5, 0, 0, 0, 'y'}},
    };
    for (const damage_case& c : cases) {
        bytes block;
        block.reserve(good.size() + c.tail.size());
        block.insert(block.end(), good.begin(), good.end());
        block.insert(block.end(), c.tail.begin(), c.tail.end());
        bool complete = true;
        auto records = tessaphon_host::parse_settings_block(block, &complete);
        EXPECT_FALSE(complete) << c.what;
        ASSERT_EQ(records.size(), 1u) << c.what;
        EXPECT_EQ(records[0].key, "k");
    }
}

} // namespace

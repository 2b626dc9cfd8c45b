// When the engine writes and what: the event table with its gates, refresh and the change check,
// the stopped text, the two host-setting watches and the timer. Writes go to an ANSI file in
// append mode with "|" between entries, so the file reads as the list of writes made (the event
// table runs in overwrite mode too).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/held_writes.h"
#include "engine/output_file.h"
#include "engine/special_fields.h"
#include "engine/update_cycle.h"
#include "engine_fixture.h"
#include "frame/keep_loaded.h"
#include "frame/registry.h"
#include "settings/component_settings.h"
#include "settings/extra_outputs.h"
#include "settings/settings_blob.h"
#include "tessaphon/guids.h"
#include "tessaphon/menu_command_service.h"

#ifndef _WIN32
#include "virtual_system/test_interface.h"
#endif

using namespace engine_test;
namespace st = scribbet::settings;

namespace {

// The component's registered objects of a class, in the order the host walks them.
std::vector<tessaphon::service_object*> registered(const tessaphon::guid& cls)
{
    std::vector<tessaphon::service_object*> out;
    for (tessaphon::service_entry* e = scribbet::service_list_head; e != nullptr; e = e->next)
        if (e->class_guid == cls) {
            tessaphon::service_object* object = e->create();
            object->release();
            out.push_back(object);
        }
    return out;
}

// Members are public so that the table of events below can reach them.
class update_cycle : public engine_fixture {
public:
    void SetUp() override
    {
        engine_fixture::SetUp();
        st::plugin_on.set_value(1);
        st::append_text.set_value(1);
        st::app_sep.set_value("|");
        st::stopped_string.set_value("Stopped %_stop_reason%");
        st::format_string_new.set_value("Playing %title% %_time_elapsed%");
        events = static_cast<tessaphon::playback_events*>(registered(tessaphon::playback_events_class).at(0));
        auto hooks = registered(tessaphon::start_stop_class);
        ASSERT_EQ(hooks.size(), 3u);
        main_hook = static_cast<tessaphon::start_stop_service*>(hooks[0]);
        stop_after_current_hook = static_cast<tessaphon::start_stop_service*>(hooks[1]);
        flow_hook = static_cast<tessaphon::start_stop_service*>(hooks[2]);
    }

    void TearDown() override
    {
        // Leave no watch registered with a host that is about to go.
        if (flow_hook != nullptr)
            flow_hook->on_shutdown();
        if (stop_after_current_hook != nullptr)
            stop_after_current_hook->on_shutdown();
        engine_fixture::TearDown();
    }

    // What the file holds: the writes so far, separated by "|".
    std::string written() const
    {
        bytes b = file_bytes(output());
        return std::string(b.begin(), b.end());
    }

    void play(fake_track& track, double elapsed = 0)
    {
        host.player.now = &track;
        host.player.elapsed = elapsed;
    }

    tessaphon::playback_events* events = nullptr;
    tessaphon::start_stop_service* main_hook = nullptr;
    tessaphon::start_stop_service* flow_hook = nullptr;
    tessaphon::start_stop_service* stop_after_current_hook = nullptr;
    fake_track song{host, "Song"};
    fake_track other{host, "Other"};
};

struct event_case {
    const char* name;
    std::vector<std::pair<scribbet::setting_int*, std::int32_t>> settings;
    std::function<void(update_cycle&)> event;
    const char* written;
};

const std::vector<event_case>& event_cases()
{
    auto new_track = [](update_cycle& t) { t.events->on_new_track(&t.song); };
    auto stop = [](std::int32_t reason) { return [reason](update_cycle& t) { t.events->on_stop(reason); }; };
    auto pause = [](std::int32_t paused) {
        return [paused](update_cycle& t) {
            t.play(t.song, 12);
            t.events->on_pause_change(paused);
        };
    };
    auto metadata = [](update_cycle& t) {
        t.play(t.other);
        t.events->on_metadata_edit(&t.song);
    };
    auto volume = [](update_cycle& t) { t.events->on_volume_change(-300); };
    auto off = [](scribbet::setting_int& s) { return std::make_pair(&s, 0); };
    auto on = [](scribbet::setting_int& s) { return std::make_pair(&s, 1); };

    static const std::vector<event_case> table = {
        {"new track", {}, new_track, "Playing Song 0:00"},
        {"new track, main switch off", {off(st::plugin_on)}, new_track, ""},
        {"new track, write_txt off", {off(st::write_txt)}, new_track, ""},
        {"new track without a handle", {}, [](update_cycle& t) { t.events->on_new_track(nullptr); }, ""},
        {"new track formats the handle passed, times from playback",
         {},
         [](update_cycle& t) {
             t.play(t.other, 75);
             t.events->on_new_track(&t.song);
         },
         "Playing Song 1:15"},
        {"user stop", {}, stop(0), "Stopped 1"},
        {"end of playlist", {}, stop(1), "Stopped 2"},
        {"stop for a new track", {}, stop(2), "Stopped 3"},
        {"stop for another reason", {}, stop(7), "Stopped 8"},
        {"stop, main switch off", {off(st::plugin_on)}, stop(1), ""},
        {"stop for a new track, write_onstoptrack off", {off(st::write_onstoptrack)}, stop(2), ""},
        {"stop for a new track ignores write_onstop", {off(st::write_onstop)}, stop(2), "Stopped 3"},
        {"user stop, write_onstop off", {off(st::write_onstop), on(st::write_onstoptrack)}, stop(0), ""},
        {"end of playlist, write_onstop off", {off(st::write_onstop)}, stop(1), ""},
        {"pause", {}, pause(1), "Playing Song 0:12"},
        {"pause, write_onpause off", {off(st::write_onpause)}, pause(1), ""},
        {"unpause", {}, pause(0), "Playing Song 0:12"},
        {"unpause, write_onunpause off", {off(st::write_onunpause)}, pause(0), ""},
        {"pause, main switch off", {off(st::plugin_on)}, pause(1), ""},
        {"metadata edit writes the edited track", {}, metadata, "Playing Song 0:00"},
        {"metadata edit, on_pre off", {off(st::on_pre)}, metadata, ""},
        {"metadata edit without a handle", {}, [](update_cycle& t) { t.events->on_metadata_edit(nullptr); }, ""},
        {"volume change is off by default", {}, volume, ""},
        {"volume change", {on(st::on_vol_chg)}, volume, "Stopped 4"},
        {"volume change, main switch off", {on(st::on_vol_chg), off(st::plugin_on)}, volume, ""},
        {"menu command writes with the main switch off",
         {off(st::plugin_on)},
         [](update_cycle&) { scribbet::refresh_output(0); },
         "Stopped 4"},
        {"start-up", {}, [](update_cycle& t) { t.main_hook->on_start(); }, "Stopped 4"},
        {"start-up, on_init off", {off(st::on_init)}, [](update_cycle& t) { t.main_hook->on_start(); }, ""},
        {"start-up, main switch off", {off(st::plugin_on)}, [](update_cycle& t) { t.main_hook->on_start(); }, ""},
        {"shut-down writes the quit text verbatim",
         {},
         [](update_cycle& t) {
             st::quit_string.set_value("Bye %_stop_reason% $if(1,x)");
             t.main_hook->on_shutdown();
         },
         "Bye %_stop_reason% $if(1,x)"},
        {"shut-down, on_quit off", {off(st::on_quit)}, [](update_cycle& t) { t.main_hook->on_shutdown(); }, ""},
        {"shut-down, main switch off", {off(st::plugin_on)}, [](update_cycle& t) { t.main_hook->on_shutdown(); }, ""},
        {"reserved slots do nothing",
         {on(st::on_vol_chg)},
         [](update_cycle& t) {
             t.events->reserved4();
             t.events->reserved7(1.5);
             t.events->reserved10(2.5);
         },
         ""},
    };
    return table;
}

// Every event twice in each write mode: events write without comparing, so the same text goes
// into the file again. In append mode the file then holds both entries; in overwrite mode an older
// file is replaced by the text, each time, or kept whole when the event does not write.
TEST_F(update_cycle, event_table)
{
    const std::string earlier = "earlier file";
    // Every event reaches each extra output that is on, with the output's own scripts (here the
    // main file's with "2 " before them), and none that is off.
    const std::filesystem::path second_file = folder() / "second.txt", off_file = folder() / "off.txt";
    scribbet::extra_output& second = scribbet::extra_outputs.at(scribbet::extra_outputs.add(""));
    second.file_name.set_value(utf8_path(second_file).c_str());
    second.file_format.set_value(0);
    second.format_string_new.set_value("2 Playing %title% %_time_elapsed%");
    second.stopped_string.set_value("2 Stopped %_stop_reason%");
    second.quit_string.set_value("2 Bye %_stop_reason% $if(1,x)");
    scribbet::extra_output& off = scribbet::extra_outputs.at(scribbet::extra_outputs.add(""));
    off.file_name.set_value(utf8_path(off_file).c_str());
    off.on.set_value(0);
    for (std::int32_t append : {1, 0}) {
        for (const event_case& c : event_cases()) {
            SCOPED_TRACE(std::string(c.name) + (append ? ", append" : ", overwrite"));
            st::append_text.set_value(append);
            st::plugin_on.set_value(1);
            for (auto* s : {&st::write_txt, &st::write_onstop, &st::write_onstoptrack, &st::write_onpause,
                            &st::write_onunpause, &st::on_pre, &st::on_init, &st::on_quit})
                s->set_value(1);
            st::on_vol_chg.set_value(0);
            host.player.now = nullptr;
            host.player.elapsed = 0;
            scribbet::last_stop_reason = 4;
            scribbet::last_written_text.set("", scribbet::no_limit);
            for (const auto& [setting, value] : c.settings)
                setting->set_value(value);

            std::string expected = c.written;
            std::filesystem::remove(second_file);
            if (append) {
                std::filesystem::remove(output());
                c.event(*this);
                c.event(*this);
                if (!expected.empty())
                    expected += "|" + expected;
                EXPECT_EQ(written(), expected);
            } else {
                for (int round = 0; round < 2; ++round) {
                    write_file(output(), to_bytes(earlier));
                    c.event(*this);
                    EXPECT_EQ(written(), expected.empty() ? earlier : expected) << "round " << round;
                }
            }
            if (*c.written == '\0')
                EXPECT_FALSE(std::filesystem::exists(second_file));
            else
                EXPECT_EQ(hex(file_bytes(second_file)), hex(to_bytes(std::string("2 ") + c.written)));
            EXPECT_FALSE(std::filesystem::exists(off_file));
            EXPECT_TRUE(host.console.lines.empty());
            EXPECT_EQ(scribbet::special_fields_block.count(), 0u);
            EXPECT_EQ(song.refs, 0);
            EXPECT_EQ(other.refs, 0);
            EXPECT_EQ(host.titles.dummy.refs, 0);
            EXPECT_EQ(scribbet::current_timer_id(), 0u);
        }
    }
}

TEST_F(update_cycle, stop_reason_is_recorded_before_any_gate)
{
    st::plugin_on.set_value(0);
    events->on_stop(1);
    EXPECT_EQ(scribbet::last_stop_reason, 2);
    // A new track does not change it.
    events->on_new_track(&song);
    EXPECT_EQ(scribbet::last_stop_reason, 2);
    scribbet::refresh_output(0);
    EXPECT_EQ(written(), "Stopped 2");
    events->on_stop(2147483647);
    EXPECT_EQ(scribbet::last_stop_reason, -2147483647 - 1);
}

TEST_F(update_cycle, pause_then_unpause_with_only_unpause_on)
{
    st::write_onpause.set_value(0);
    play(song, 30);
    events->on_pause_change(1);
    EXPECT_EQ(written(), "");
    events->on_pause_change(0);
    EXPECT_EQ(written(), "Playing Song 0:30");
}

TEST_F(update_cycle, failed_formatting_reports_error_6_and_writes_nothing)
{
    host.formatting_fails = true;
    play(song);
    events->on_new_track(&song);
    events->on_metadata_edit(&song);
    scribbet::refresh_output(0);
    EXPECT_EQ(written(), "");
    EXPECT_EQ(error_codes(), (std::vector<std::int32_t>{6, 6, 6}));
    EXPECT_EQ(host.console.lines[0].severity, 3);
    EXPECT_STREQ(scribbet::output_text.get_text(), "half-formatted");
    EXPECT_EQ(scribbet::special_fields_block.count(), 0u);
    EXPECT_EQ(song.refs, 0);
    // The next event tries again.
    host.formatting_fails = false;
    events->on_new_track(&song);
    EXPECT_EQ(written(), "Playing Song 0:00");
}

TEST_F(update_cycle, refresh_formats_the_now_playing_track_with_playback_fields)
{
    st::format_string_new.set_value("%title%/%_is_paused%/%_time_total%/%_stop_reason%");
    song.details.seconds = 125;
    play(song, 5);
    host.player.paused = true;
    scribbet::refresh_output(0);
    EXPECT_EQ(written(), "Song/1/2:05/");
    EXPECT_EQ(song.refs, 0);
}

// The fields a script names are found again whenever the script changes, however it changes.
TEST_F(update_cycle, a_changed_script_gets_the_fields_it_now_names)
{
    play(song, 5);
    host.player.raw_volume = -650;
    st::format_string_new.set_value("%title%");
    scribbet::refresh_output(0);
    st::format_string_new.set_value("%title% %_volume%");
    scribbet::refresh_output(0);
    st::format_string_new.reset();
    st::format_string_new.set_value("%_volume_raw%");
    scribbet::refresh_output(0);
    EXPECT_EQ(written(), "Song|Song -6.50 dB|650");
}

TEST_F(update_cycle, playing_without_a_track_writes_and_reports_nothing)
{
    host.player.playing_without_track = true;
    scribbet::refresh_output(0);
    EXPECT_FALSE(std::filesystem::exists(output()));
    EXPECT_TRUE(host.console.lines.empty());
}

TEST_F(update_cycle, stopped_text_is_formatted_against_the_dummy_track)
{
    st::stopped_string.set_value("%_stop_reason% %_volume% %_time_elapsed%");
    host.player.raw_volume = -1234;
    scribbet::refresh_output(0);
    // No playback fields for the stopped state.
    EXPECT_EQ(written(), "4 -12.34 dB ");
    EXPECT_EQ(host.titles.last_path, "silence://1");
    EXPECT_EQ(host.titles.last_subsong, 0);
    EXPECT_EQ(host.titles.dummy.refs, 0);
}

TEST_F(update_cycle, stopped_text_verbatim_when_titleformatting_is_off)
{
    st::use_titleformat.set_value(0);
    st::stopped_string.set_value("$if(%_stop_reason%,a,b) 100%");
    scribbet::refresh_output(0);
    EXPECT_EQ(written(), "$if(%_stop_reason%,a,b) 100%");
    EXPECT_EQ(host.last_script, "");
}

TEST_F(update_cycle, stopped_text_is_written_whatever_the_formatter_answers)
{
    host.formatting_fails = true;
    scribbet::refresh_output(0);
    EXPECT_EQ(written(), "half-formatted");
    EXPECT_TRUE(host.console.lines.empty());
}

TEST_F(update_cycle, change_check_skips_equal_text_but_never_the_first_write)
{
    scribbet::refresh_output(1);
    scribbet::refresh_output(1);
    EXPECT_EQ(written(), "Stopped 4");
    scribbet::refresh_output(0);
    EXPECT_EQ(written(), "Stopped 4|Stopped 4");
    // After the file was cleared the record is empty, so the next check writes.
    scribbet::output_text.set("", scribbet::no_limit);
    scribbet::write_output_file(0);
    scribbet::refresh_output(1);
    EXPECT_EQ(written(), "Stopped 4");
    events->on_stop(0);
    scribbet::refresh_output(1);
    EXPECT_EQ(written(), "Stopped 4|Stopped 1");
}

TEST_F(update_cycle, change_check_writes_an_empty_text_when_nothing_was_written_yet)
{
    st::append_text.set_value(0);
    st::file_format.set_value(1);
    st::use_titleformat.set_value(0);
    st::stopped_string.set_value("");
    scribbet::refresh_output(1);
    EXPECT_EQ(hex(file_bytes(output())), "EF BB BF");
}

TEST_F(update_cycle, without_host_services_nothing_breaks)
{
    host.offer = {false, false, false, false, false};
    // Not playing; the stopped script cannot be formatted, so nothing is written.
    scribbet::refresh_output(0);
    main_hook->on_start();
    events->on_stop(0);
    EXPECT_FALSE(std::filesystem::exists(output()));
    // A handle brought by the event still formats.
    events->on_new_track(&song);
    EXPECT_EQ(written(), "Playing Song 0:00");
    // Plain texts need no formatter.
    st::use_titleformat.set_value(0);
    st::stopped_string.set_value("Stopped.");
    scribbet::refresh_output(0);
    main_hook->on_shutdown();
    EXPECT_EQ(written(), "Playing Song 0:00|Stopped.|tessaphon not running.");
}

TEST_F(update_cycle, watches_register_on_start_and_refresh_on_change)
{
    st::stopped_string.set_value("%_playback_order_state%/%_stop_after_current_state%");
    flow_hook->on_start();
    stop_after_current_hook->on_start();
    ASSERT_EQ(host.flow_control.watchers.size(), 1u);
    ASSERT_EQ(host.stop_after_current.watchers.size(), 1u);
    EXPECT_EQ(host.flow_control.flags, std::vector<bool>{true});
    // The found setting is kept: one reference each, by design.
    EXPECT_EQ(host.flow_control.refs, 1);
    EXPECT_EQ(host.stop_after_current.refs, 1);

    // Both reactions are off by default.
    host.flow_control.change("Random");
    host.stop_after_current.change(1);
    EXPECT_EQ(written(), "");

    // Each change refreshes without comparing: a repeated notice writes the same text again.
    st::on_flow_change.set_value(1);
    host.flow_control.change("Shuffle (tracks)");
    host.flow_control.change("Shuffle (tracks)");
    const std::string after_flow = "Shuffle (tracks)/1|Shuffle (tracks)/1";
    EXPECT_EQ(written(), after_flow);
    st::on_sac_change.set_value(1);
    host.stop_after_current.change(0);
    host.stop_after_current.change(0);
    const std::string after_both = after_flow + "|Shuffle (tracks)/0|Shuffle (tracks)/0";
    EXPECT_EQ(written(), after_both);

    st::plugin_on.set_value(0);
    host.flow_control.change("Default");
    host.stop_after_current.change(1);
    EXPECT_EQ(written(), after_both);

    flow_hook->on_shutdown();
    stop_after_current_hook->on_shutdown();
    EXPECT_TRUE(host.flow_control.watchers.empty());
    EXPECT_TRUE(host.stop_after_current.watchers.empty());
    // Looked up once, kept across shut-down and a later start.
    flow_hook->on_start();
    EXPECT_EQ(host.flow_control.refs, 1);
}

// What can call in by itself holds the library: the timer while it runs, each watch while the host
// has it. A host's shut-down gives the reference back at once (the host holds the library while it
// calls); a timer stopped from elsewhere (the page) leaves that to a thread of its own.
TEST_F(update_cycle, the_library_is_held_while_the_timer_runs_or_a_watch_is_registered)
{
    ASSERT_EQ(scribbet::library_holds(), 0);
#ifndef _WIN32
    const std::int32_t references = posix_own_image_references();
    const std::uint32_t deferred = posix_deferred_image_releases();
#endif
    st::timer_setting.set_value(1);
    flow_hook->on_start();
    stop_after_current_hook->on_start();
    main_hook->on_start();
    // A second start replaces the timer; the host registers the watches twice, held once each.
    main_hook->on_start();
    flow_hook->on_start();
    EXPECT_EQ(scribbet::library_holds(), 3);
#ifndef _WIN32
    EXPECT_EQ(posix_own_image_references(), references + 1);
#endif
    main_hook->on_shutdown();
    flow_hook->on_shutdown();
    EXPECT_EQ(scribbet::library_holds(), 1);
    stop_after_current_hook->on_shutdown();
    stop_after_current_hook->on_shutdown();
    EXPECT_EQ(scribbet::library_holds(), 0);
#ifndef _WIN32
    EXPECT_EQ(posix_own_image_references(), references);
    EXPECT_EQ(posix_deferred_image_releases(), deferred);
#endif

    scribbet::start_timer();
    EXPECT_EQ(scribbet::library_holds(), 1);
    scribbet::stop_timer();
    EXPECT_EQ(scribbet::library_holds(), 0);
#ifndef _WIN32
    EXPECT_EQ(posix_own_image_references(), references);
    EXPECT_EQ(posix_deferred_image_releases(), deferred + 1);
#endif
}

#ifndef _WIN32
// The retry timer holds the library while a text waits for a reader to let go, and gives its hold
// back once nothing waits. When a host event's write is what lets it stop, the host is inside a
// call and holds the library itself, so the reference goes back at once; only the timer's own tick
// leaves that to a thread of its own.
TEST_F(update_cycle, the_retry_timer_gives_its_hold_back_at_once_inside_a_host_call)
{
    st::append_text.set_value(0);
    st::replace_in_one_step.set_value(1);
    ASSERT_EQ(scribbet::library_holds(), 0);
    const std::int32_t references = posix_own_image_references();
    const std::uint32_t deferred = posix_deferred_image_releases();
    struct landing {
        const char* name;
        std::function<void(update_cycle&)> lands;
        std::uint32_t deferred;
    };
    const landing landings[] = {
        {"a new track's write", [](update_cycle& t) { t.events->on_new_track(&t.other); }, 0},
        {"the menu command",
         [](update_cycle& t) {
             t.play(t.other);
             auto* command = static_cast<tessaphon::menu_command*>(registered(tessaphon::menu_command_class).at(0));
             command->run_single_command();
         },
         0},
        {"the retry timer's tick", [](update_cycle&) { pump_timers(scribbet::retry_interval_ms * 2); }, 1},
    };
    std::uint32_t deferred_so_far = deferred;
    for (const landing& l : landings) {
        SCOPED_TRACE(l.name);
        // A reader holds the file: the new text waits beside it.
        posix_refuse_replaces(1000, 1);
        events->on_new_track(&song);
        ASSERT_NE(scribbet::current_retry_timer_id(), 0u);
        EXPECT_EQ(scribbet::library_holds(), 1);
        EXPECT_EQ(posix_own_image_references(), references + 1);
        // It lets go.
        posix_refuse_replaces(0, 0);
        l.lands(*this);
        EXPECT_EQ(scribbet::current_retry_timer_id(), 0u);
        EXPECT_EQ(scribbet::library_holds(), 0);
        EXPECT_EQ(posix_own_image_references(), references);
        deferred_so_far += l.deferred;
        EXPECT_EQ(posix_deferred_image_releases(), deferred_so_far);
    }
    // The last landing was the waiting text itself.
    EXPECT_EQ(written(), "Playing Song 0:00");
}
#endif

TEST_F(update_cycle, missing_host_setting_is_looked_for_again_at_the_next_start)
{
    host.offer.settings = false;
    flow_hook->on_start();
    flow_hook->on_shutdown();
    EXPECT_TRUE(host.console.lines.empty());
    host.offer.settings = true;
    flow_hook->on_start();
    EXPECT_EQ(host.flow_control.watchers.size(), 1u);
    // The stop-after-current setting was released when the walk passed it by.
    EXPECT_EQ(host.stop_after_current.refs, 0);
}

// Timers: natively on the virtual clock, under Wine with real thread timers and the message loop.
class update_timer : public update_cycle {
public:
    void SetUp() override
    {
        update_cycle::SetUp();
        st::timer_setting.set_value(1);
        st::write_timer.set_value(interval);
    }
    std::size_t entries() const
    {
        std::string text = written();
        return text.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '|'));
    }
    static constexpr std::int32_t interval = 100;
};

TEST_F(update_timer, ticks_write_only_changes_when_smart)
{
    st::smart_timer.set_value(1);
    scribbet::restart_timer();
    ASSERT_NE(scribbet::current_timer_id(), 0u);
    EXPECT_EQ(written(), "Stopped 4");
    pump_timers(interval * 7 / 2);
    EXPECT_EQ(written(), "Stopped 4");
    events->on_stop(0);
    EXPECT_EQ(written(), "Stopped 4|Stopped 1");
    st::use_titleformat.set_value(0);
    st::stopped_string.set_value("Changed");
    pump_timers(interval * 3 / 2);
    EXPECT_EQ(written(), "Stopped 4|Stopped 1|Changed");
}

TEST_F(update_timer, ticks_write_every_time_without_smart)
{
    scribbet::restart_timer();
    pump_timers(interval * 7 / 2);
#ifdef _WIN32
    EXPECT_GE(entries(), 3u);
#else
    EXPECT_EQ(entries(), 4u);
#endif
}

TEST_F(update_timer, ticks_need_the_main_switch_but_not_timer_setting)
{
    st::plugin_on.set_value(0);
    scribbet::restart_timer();
    ASSERT_NE(scribbet::current_timer_id(), 0u);
    pump_timers(interval * 5 / 2);
    EXPECT_EQ(written(), "");
    st::plugin_on.set_value(1);
    st::timer_setting.set_value(0);
    pump_timers(interval * 5 / 2);
    EXPECT_GE(entries(), 1u);
}

TEST_F(update_timer, restart_with_timer_setting_off_stops_it)
{
    scribbet::restart_timer();
    st::timer_setting.set_value(0);
    scribbet::restart_timer();
    EXPECT_EQ(scribbet::current_timer_id(), 0u);
    std::size_t before = entries();
    pump_timers(interval * 5 / 2);
    EXPECT_EQ(entries(), before);
}

TEST_F(update_timer, restart_while_running_leaves_one_timer)
{
    scribbet::restart_timer();
    scribbet::restart_timer();
#ifndef _WIN32
    EXPECT_EQ(posix_timer_count(), 1u);
#endif
    scribbet::stop_timer();
    std::size_t before = entries();
    pump_timers(interval * 5 / 2);
    EXPECT_EQ(entries(), before);
}

// A stored interval runs as the preferences page would show it: inside 100..999999999 ms as it
// is, outside it as the page's repair, 1000 ms. The stored value stays until the page stores one.
TEST_F(update_timer, stored_interval_runs_as_the_page_would_show_it)
{
    struct interval_case {
        std::int32_t stored;
        std::uint32_t runs_at_ms; // 0: never within the pump
    };
    const interval_case cases[] = {
        {100, 100}, {250, 250}, {999999999, 0},    {99, 1000},         {1, 1000},
        {0, 1000},  {-1, 1000}, {INT32_MIN, 1000}, {1000000000, 1000}, {INT32_MAX, 1000},
    };
#ifdef _WIN32
    // Real timers drift and lose a tick under load, so the pump is long enough that the repaired
    // 1000 ms gives two ticks where the untouched 999999999 ms gives none: the two never look alike.
    constexpr std::uint32_t pump_ms = 2500;
#else
    constexpr std::uint32_t pump_ms = 1000;
#endif
    for (const interval_case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::filesystem::remove(output());
        scribbet::last_written_text.set("", scribbet::no_limit);
        st::write_timer.set_value(c.stored);
        scribbet::restart_timer();
        std::size_t before = entries();
        pump_timers(pump_ms);
        scribbet::stop_timer();
        const std::size_t ticks = c.runs_at_ms == 0 ? 0 : pump_ms / c.runs_at_ms;
#ifdef _WIN32
        // A tick more at most, never the hundreds a 1 ms interval gives; at least half of them.
        EXPECT_LE(entries() - before, ticks + 1);
        EXPECT_GE(entries() - before, ticks / 2);
#else
        EXPECT_EQ(entries() - before, ticks);
#endif
        EXPECT_EQ(st::write_timer.get(), c.stored);
    }
}

TEST_F(update_timer, startup_writes_then_restart_refreshes)
{
    for (std::int32_t smart : {1, 0}) {
        SCOPED_TRACE(smart);
        std::filesystem::remove(output());
        scribbet::last_written_text.set("", scribbet::no_limit);
        st::smart_timer.set_value(smart);
        main_hook->on_start();
        EXPECT_NE(scribbet::current_timer_id(), 0u);
        EXPECT_EQ(written(), smart ? "Stopped 4" : "Stopped 4|Stopped 4");
        scribbet::stop_timer();
    }
}

TEST_F(update_timer, startup_applies_the_timer_even_with_the_main_switch_off)
{
    st::plugin_on.set_value(0);
    main_hook->on_start();
    EXPECT_NE(scribbet::current_timer_id(), 0u);
    EXPECT_EQ(written(), "");
}

TEST_F(update_timer, shutdown_stops_the_timer_even_without_the_quit_text)
{
    st::on_quit.set_value(0);
    main_hook->on_start();
    ASSERT_NE(scribbet::current_timer_id(), 0u);
    main_hook->on_shutdown();
    EXPECT_EQ(scribbet::current_timer_id(), 0u);
    std::size_t before = entries();
    pump_timers(interval * 5 / 2);
    EXPECT_EQ(entries(), before);
}

TEST_F(update_timer, reset_of_all_settings_leaves_the_timer_to_shutdown)
{
    main_hook->on_start();
    scribbet::reset_settings();
    EXPECT_NE(scribbet::current_timer_id(), 0u);
#ifndef _WIN32
    EXPECT_EQ(posix_timer_count(), 1u);
#endif
    main_hook->on_shutdown();
    EXPECT_EQ(scribbet::current_timer_id(), 0u);
#ifndef _WIN32
    EXPECT_EQ(posix_timer_count(), 0u);
#endif
}

} // namespace

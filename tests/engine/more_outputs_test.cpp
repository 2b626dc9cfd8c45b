// The extra output files beside the main one: each with its own encoding, mode, change check and
// held write, its errors naming its own path, and what each records moving with it when the list
// changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/held_writes.h"
#include "engine/more_outputs.h"
#include "engine/output_file.h"
#include "engine/update_cycle.h"
#include "engine_fixture.h"
#include "settings/component_settings.h"
#include "settings/extra_outputs.h"

#ifndef _WIN32
#include "virtual_system/test_interface.h"
#endif

using namespace engine_test;
namespace st = scribbet::settings;
namespace fs = std::filesystem;

namespace {

class more_outputs : public engine_fixture {
protected:
    void SetUp() override
    {
        engine_fixture::SetUp();
        st::plugin_on.set_value(1);
        st::use_titleformat.set_value(0);
        st::stopped_string.set_value("stopped");
        st::format_string_new.set_value("%title%");
    }

    // A new extra output writing `name` in the test's folder with the scripts given.
    scribbet::extra_output& add(const std::string& name, const char* playing, const char* stopped = "")
    {
        std::int32_t index = scribbet::add_extra_output(-1);
        EXPECT_GE(index, 0);
        scribbet::extra_output& out = scribbet::extra_outputs.at(index);
        out.file_name.set_value(utf8_path(folder() / name).c_str());
        out.format_string_new.set_value(playing);
        out.use_titleformat.set_value(0);
        out.stopped_string.set_value(stopped);
        return out;
    }

    std::string text_of(const std::string& name) const
    {
        bytes b = file_bytes(folder() / name);
        return std::string(b.begin(), b.end());
    }

    void new_track(fake_track& track)
    {
        host.player.now = &track;
        scribbet::refresh_output(0);
    }

    fake_track first{host, "Caf\xC3\xA9"};
    fake_track second{host, "Two"};
};

// One trigger, every output in its own encoding and mode: the main file in ANSI, a widget file in
// UTF-16LE with its mark, a log in UTF-8 that gains one entry per new text.
TEST_F(more_outputs, each_output_writes_in_its_own_encoding_and_mode)
{
    scribbet::extra_output& widget = add("widget.txt", "[%title%]");
    widget.file_format.set_value(2);
    scribbet::extra_output& log = add("log.txt", "%title%");
    scribbet::apply_preset(log, scribbet::output_preset::played_log);
    log.app_sep.set_value("|");
    log.format_string_new.set_value("%title%"); // the fake tracks have a title only

    new_track(first);
    scribbet::refresh_output(0); // the same text again: a pause, say
    host.player.now = nullptr;
    scribbet::refresh_output(0); // stopped: the log's stopped text is empty
    new_track(second);

    EXPECT_EQ(hex(file_bytes(output())), hex(to_bytes("Two")));
    EXPECT_EQ(hex(file_bytes(folder() / "widget.txt")), hex(to_bytes(std::string("\xFF\xFE[\0T\0w\0o\0]\0", 12))));
    EXPECT_EQ(text_of("log.txt"), "\xEF\xBB\xBF"
                                  "Caf\xC3\xA9|Two");
    EXPECT_TRUE(host.console.lines.empty());
    EXPECT_EQ(widget.last_file_written.get(), utf8_path(folder() / "widget.txt"));
}

// An output's scripts get the extra fields they name, whatever the main file's scripts name.
TEST_F(more_outputs, each_output_gets_the_fields_its_scripts_name)
{
    add("times.txt", "%_time_elapsed% %_volume%", "%_stop_reason% %_volume%");
    host.player.elapsed = 12;
    new_track(first);
    EXPECT_EQ(text_of("times.txt"), "0:12 0.00 dB");
    host.player.now = nullptr;
    scribbet::refresh_output(0);
    EXPECT_EQ(text_of("out.txt"), "stopped");
    scribbet::extra_outputs.at(0).use_titleformat.set_value(1);
    scribbet::refresh_output(0);
    EXPECT_EQ(text_of("times.txt"), "4 0.00 dB");
}

// A file that cannot be written costs only its own output: the error names its path, the others
// are written, and it is tried again on the next write.
TEST_F(more_outputs, a_failing_output_does_not_stop_the_others)
{
    add("a.txt", "a %title%");
    scribbet::extra_output& broken = add("missing/b.txt", "b %title%");
    add("c.txt", "c %title%");

    new_track(first);
    EXPECT_EQ(text_of("a.txt"), "a Caf\xC3\xA9");
    EXPECT_EQ(text_of("c.txt"), "c Caf\xC3\xA9");
    EXPECT_EQ(text_of("out.txt"), "Caf\xE9") << "the main file in ANSI";
    std::vector<console_line> failed = errors(1);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].message.find(utf8_path(folder() / "missing/b.txt")), std::string::npos) << failed[0].message;
    EXPECT_STREQ(broken.last_file_written.get(), "");

    fs::create_directory(folder() / "missing");
    new_track(second);
    EXPECT_EQ(text_of("missing/b.txt"), "b Two");
    EXPECT_EQ(errors(1).size(), 1u);
}

// The timer's "only if contents will change" compares each output with what it wrote itself.
TEST_F(more_outputs, each_output_has_its_own_change_check)
{
    scribbet::extra_output& fixed = add("fixed.txt", "always the same");
    add("moving.txt", "%title%");
    new_track(first);
    fs::remove(folder() / "fixed.txt");
    fs::remove(folder() / "moving.txt");

    host.player.now = &second;
    scribbet::refresh_output(1);
    EXPECT_FALSE(fs::exists(folder() / "fixed.txt")) << "its text did not change";
    EXPECT_EQ(text_of("moving.txt"), "Two");

    fixed.format_string_new.set_value("changed");
    scribbet::refresh_output(1);
    EXPECT_EQ(text_of("fixed.txt"), "changed");
}

// "Write now", "Clear file" and the other buttons of the page act on the chosen output alone,
// whatever its switch and the main switch say.
TEST_F(more_outputs, the_pages_buttons_act_on_one_output)
{
    scribbet::extra_output& chosen = add("chosen.txt", "%title%", "idle");
    add("other.txt", "%title%");
    chosen.on.set_value(0);
    st::plugin_on.set_value(0);

    scribbet::write_extra_now(0, 0);
    EXPECT_EQ(text_of("chosen.txt"), "idle");
    EXPECT_FALSE(fs::exists(folder() / "other.txt"));
    EXPECT_FALSE(fs::exists(output()));

    chosen.append_text.set_value(1);
    scribbet::clear_extra_file(0);
    EXPECT_EQ(text_of("chosen.txt"), "") << "cleared even in append mode";

    // An output that is off is left out of the main file's writes.
    st::plugin_on.set_value(1);
    new_track(first);
    EXPECT_EQ(text_of("chosen.txt"), "");
    EXPECT_EQ(text_of("other.txt"), "Caf\xC3\xA9");
}

// Removing and duplicating outputs: each keeps its own record of what it wrote, so the change
// check still holds for the one that moved up and the copy writes at once.
TEST_F(more_outputs, the_list_changes_carry_each_outputs_record)
{
    add("one.txt", "one");
    add("two.txt", "two");
    new_track(first);
    scribbet::remove_extra_output(0);
    ASSERT_EQ(scribbet::extra_outputs.count(), 1);
    EXPECT_EQ(scribbet::extra_outputs.at(0).last_file_written.get(), utf8_path(folder() / "two.txt"));
    fs::remove(folder() / "two.txt");
    scribbet::refresh_output(1);
    EXPECT_FALSE(fs::exists(folder() / "two.txt")) << "the moved output still knows its text is there";

    std::int32_t copy = scribbet::duplicate_extra_output(0);
    ASSERT_EQ(copy, 1);
    scribbet::extra_outputs.at(copy).file_name.set_value(utf8_path(folder() / "copy.txt").c_str());
    scribbet::refresh_output(1);
    EXPECT_EQ(text_of("copy.txt"), "two");
    EXPECT_FALSE(fs::exists(folder() / "two.txt"));

    for (int i = scribbet::extra_outputs.count(); i < scribbet::max_extra_outputs; ++i)
        EXPECT_GE(scribbet::add_extra_output(0), 0);
    EXPECT_EQ(scribbet::add_extra_output(-1), -1);
    EXPECT_EQ(scribbet::duplicate_extra_output(0), -1);
}

#ifndef _WIN32
// With the one-step replace, a reader that holds an output's file keeps that output's text
// waiting, alone: the other outputs and the main file are written, and the waiting text lands for
// its own output once the reader lets go.
TEST_F(more_outputs, each_output_has_its_own_held_write)
{
    scribbet::extra_output& a = add("a.txt", "a %title%");
    scribbet::extra_output& b = add("b.txt", "b %title%");
    st::replace_in_one_step.set_value(0);
    write_file(folder() / "a.txt", to_bytes("old a"));
    write_file(folder() / "b.txt", to_bytes("old b"));

    posix_refuse_replaces(100000, 1);
    new_track(first);
    EXPECT_EQ(text_of("out.txt"), "Caf\xE9") << "the main file writes in place";
    EXPECT_EQ(text_of("a.txt"), "old a");
    EXPECT_EQ(text_of("b.txt"), "old b");
    EXPECT_STREQ(a.last_file_written.get(), "");

    // A newer text for the same file takes the waiting one's place.
    new_track(second);
    posix_refuse_replaces(0, 0);
    pump_timers(50);
    EXPECT_EQ(text_of("a.txt"), "a Two");
    EXPECT_EQ(text_of("b.txt"), "b Two");
    EXPECT_EQ(a.last_file_written.get(), utf8_path(folder() / "a.txt"));
    EXPECT_EQ(b.last_file_written.get(), utf8_path(folder() / "b.txt"));
    EXPECT_EQ(names_in(folder()), (std::vector<std::string>{"a.txt", "b.txt", "out.txt"}));
    EXPECT_EQ(scribbet::current_retry_timer_id(), 0u);

    // The change check sees what landed for each.
    fs::remove(folder() / "a.txt");
    scribbet::refresh_output(1);
    EXPECT_FALSE(fs::exists(folder() / "a.txt"));
}
#endif

} // namespace

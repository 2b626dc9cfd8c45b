// The menu command as the host sees it: a list of one command, answered through the table.
#include "ui/menu_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/host_app.h"
#include "test_support.h"
#include "text/text_buffer.h"

namespace {

using scribbet::menu_command_object;
using scribbet::single_command_list;
using test_support::file_text;

// A command of our own on the generic layer: what the layer answers must come from these two.
class probe_command final : public single_command_list {
public:
    int runs = 0;

private:
    const char* single_path() override { return "Probe/Run"; }
    void run_single() override { ++runs; }
};

// A command without a path: the layer must not hand out a path it does not have.
class pathless_command final : public single_command_list {
    const char* single_path() override { return nullptr; }
    void run_single() override {}
};

TEST(menu_command, answers_as_a_list_of_one)
{
    menu_command_object command;
    tessaphon::menu_command& table = command;
    EXPECT_EQ(table.command_count(), 1);
    EXPECT_EQ(table.reserved4(12345), 1);
    EXPECT_EQ(table.reserved5(), 0);
    EXPECT_STREQ(table.command_path_at(0), "Scribbet/Write text file now");
    EXPECT_STREQ(table.single_command_path(), "Scribbet/Write text file now");
    for (std::int32_t index : {1, 5, -1})
        EXPECT_EQ(table.command_path_at(index), nullptr) << index;
    for (std::int32_t index : {0, 1, -1, 7})
        EXPECT_FALSE(table.command_flag(index, nullptr, nullptr)) << index;
    EXPECT_FALSE(table.command_flag_at(0));
    EXPECT_FALSE(table.single_command_flag());
}

TEST(menu_command, copy_command_path_fills_only_for_index_zero)
{
    menu_command_object command;
    tessaphon::menu_command& table = command;

    scribbet::text_buffer out("untouched");
    EXPECT_TRUE(table.copy_command_path(0, nullptr, &out, nullptr));
    EXPECT_STREQ(out.get_text(), "Scribbet/Write text file now");

    for (std::int32_t index : {1, -1, 2, INT32_MIN}) {
        scribbet::text_buffer kept("untouched");
        EXPECT_FALSE(table.copy_command_path(index, nullptr, &kept, nullptr)) << index;
        EXPECT_STREQ(kept.get_text(), "untouched") << index;
    }
}

TEST(menu_command, generic_layer_reaches_the_command_through_the_table)
{
    probe_command probe;
    tessaphon::menu_command& table = probe;

    scribbet::text_buffer out;
    EXPECT_TRUE(table.copy_command_path(0, nullptr, &out, nullptr));
    EXPECT_STREQ(out.get_text(), "Probe/Run");
    EXPECT_STREQ(table.command_path_at(0), "Probe/Run");

    table.run_command(1, nullptr, nullptr);
    table.run_command(-1, nullptr, nullptr);
    table.run_command_at(3);
    EXPECT_EQ(probe.runs, 0);
    table.run_command(0, nullptr, nullptr);
    table.run_command_at(0);
    EXPECT_EQ(probe.runs, 2);
}

TEST(menu_command, command_without_path_copies_nothing)
{
    pathless_command command;
    scribbet::text_buffer out("untouched");
    EXPECT_FALSE(command.copy_command_path(0, nullptr, &out, nullptr));
    EXPECT_STREQ(out.get_text(), "untouched");
}

// The component's folder: the test program sits beside it.
std::string component_path()
{
#ifdef _WIN32
    return "scribbet.dll";
#else
    return "./scribbet.so";
#endif
}

// Through the host, with the real component: the command writes whatever the main switch and the
// change check would say, so two runs of an unchanged text append it twice.
TEST(menu_command, host_command_writes_with_the_switch_off_and_unchanged_text)
{
    const std::string out = "menu-command-out.txt";
    std::remove(out.c_str());
    tessaphon_host::host_options options;
    options.echo_console = false;
    tessaphon_host::host_app app(options);
    ASSERT_TRUE(app.load(component_path()));
    app.set_component_setting("file_name", out);
    app.set_component_setting("plugin_on", 0);
    app.set_component_setting("append_text", 1);
    app.set_component_setting("smart_timer", 1);
    app.set_component_setting("use_titleformat", 0);
    app.set_component_setting("stopped_string", std::string_view("idle"));
    app.start();

    EXPECT_EQ(app.components().menu_paths(), std::vector<std::string>{"Scribbet/Write text file now"});
    ASSERT_TRUE(app.components().run_menu_command("Scribbet/Write text file now"));
    EXPECT_EQ(file_text(out), "idle");
    app.components().menu_command()->run_command(0, nullptr, nullptr);
    EXPECT_EQ(file_text(out), "idle\r\nidle");

    // Other indexes do nothing.
    app.components().menu_command()->run_command(1, nullptr, nullptr);
    app.components().menu_command()->run_command(-1, nullptr, nullptr);
    EXPECT_EQ(file_text(out), "idle\r\nidle");
    app.shutdown();
    std::remove(out.c_str());
}

} // namespace

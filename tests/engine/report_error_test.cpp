#include <gtest/gtest.h>

#include "engine/output_texts.h"
#include "engine/report_error.h"
#include "engine_fixture.h"
#include "frame/host_connection.h"
#include "settings/component_settings.h"

using namespace engine_test;
namespace st = scribbet::settings;

namespace {

using report_error = engine_fixture;

// By number, as the console shows it; numbers outside the table included.
void report(std::int32_t code)
{
    scribbet::report_error(static_cast<scribbet::error_code>(code), "C:\\out\\now.txt");
}

struct message_case {
    std::int32_t code;
    std::int32_t severity;
    const char* text;
};

TEST_F(report_error, sends_each_message_verbatim_with_its_severity)
{
    st::show_error.set_value(0);
    const message_case cases[] = {
        {1, 2,
         "error 1 - could not open file C:\\out\\now.txt for writing! file may be in use by some program, or path "
         "may be invalid"},
        {2, 2,
         "error 2 - hmm.. it seems there was some kind of internal conflict... :/ file appears to already have been "
         "opened by this plugin."},
        {3, 2,
         "error 3 - failed to retrieve playback position data from playback core, is this a http stream? Some "
         "playback special fields unavailable."},
        {4, 2,
         "error 4 - current file has different encoding to that set in preferences. quillet has appended to the "
         "text file using file's current encoding."},
        {5, 3,
         "error 5 - quillet first run. please configure quillet in preferences, otherwise it will write to the "
         "default file."},
        {6, 3, "error 6 - internal error, formatting of track title failed, file not written."},
    };
    for (const message_case& c : cases) {
        SCOPED_TRACE(c.code);
        host.console.lines.clear();
        report(c.code);
        ASSERT_EQ(host.console.lines.size(), 1u);
        EXPECT_EQ(host.console.lines[0].severity, c.severity);
        EXPECT_EQ(host.console.lines[0].message, c.text);
        EXPECT_EQ(host.console.lines[0].source, "scribbet_test");
    }
    // The console is asked for afresh and given back every time.
    EXPECT_EQ(host.console.refs, 0);
}

TEST_F(report_error, codes_outside_the_table_send_nothing)
{
    for (std::int32_t code : {0, 7, -1, -2147483647 - 1, 2147483647})
        report(code);
    EXPECT_TRUE(host.console.lines.empty());
}

TEST_F(report_error, first_open_failure_is_loud_once)
{
    ASSERT_EQ(st::show_error.get(), 1);
    report(1);
    report(1);
    ASSERT_EQ(host.console.lines.size(), 2u);
    EXPECT_EQ(host.console.lines[0].severity, 3);
    EXPECT_EQ(host.console.lines[1].severity, 2);
    EXPECT_EQ(st::show_error.get(), 0);
}

TEST_F(report_error, other_codes_leave_show_error_alone)
{
    for (std::int32_t code = 2; code <= 6; ++code)
        report(code);
    EXPECT_EQ(st::show_error.get(), 1);
}

TEST_F(report_error, without_a_console_the_message_is_dropped_but_show_error_still_switches_off)
{
    host.offer.console = false;
    report(1);
    EXPECT_TRUE(host.console.lines.empty());
    EXPECT_EQ(st::show_error.get(), 0);
}

TEST_F(report_error, source_is_empty_before_the_host_names_the_module)
{
    scribbet::module_name_copy.assign(nullptr, scribbet::no_limit);
    report(6);
    ASSERT_EQ(host.console.lines.size(), 1u);
    EXPECT_EQ(host.console.lines[0].source, "");
}

} // namespace

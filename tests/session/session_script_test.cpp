#include "session/session_script.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaphon_host::session {
namespace {

parse_result parse(const std::string& text)
{
    return parse_script(text, "t.session");
}

// A session body with two tracks, so that steps naming a track have one.
std::string with_tracks(const std::string& steps)
{
    return "track \"a.mp3\" length 10\ntrack \"b.mp3\" length 20\nstart\n" + steps;
}

TEST(session_script, reads_settings_tracks_and_steps)
{
    parse_result r = parse("# an evening\n"
                           "\n"
                           "set plugin_on 1   # main switch\n"
                           "set file_name \"out.txt\"\n"
                           "set write_timer -5\n"
                           "set app_sep bare\n"
                           "flow \"Random\"\n"
                           "track \"C:\\\\music\\\\a.flac\" length 215.5 artist \"Lune\" title \"Café Olé\" album X "
                           "tag \"date\" \"1999\"\n"
                           "start\n"
                           "play 1\n"
                           "volume -6.5\n"
                           "volume raw -650\n"
                           "edit-tag 1 title \"New\"\n"
                           "wait 1500\n"
                           "quit\n"
                           "expect-file contains \"New\"\n"
                           "expect-file \"contains\"\n");
    ASSERT_TRUE(r.ok) << r.error;
    const script& s = r.value;

    ASSERT_EQ(s.settings.size(), 4u);
    EXPECT_EQ(s.settings[0].key, "plugin_on");
    EXPECT_FALSE(s.settings[0].is_text);
    EXPECT_EQ(s.settings[0].number, 1);
    EXPECT_EQ(s.settings[0].line, 3);
    EXPECT_TRUE(s.settings[1].is_text);
    EXPECT_EQ(s.settings[1].text, "out.txt");
    EXPECT_EQ(s.settings[2].number, -5);
    EXPECT_EQ(s.settings[3].text, "bare");

    ASSERT_EQ(s.tracks.size(), 1u);
    EXPECT_EQ(s.tracks[0].path, "C:\\music\\a.flac");
    EXPECT_DOUBLE_EQ(s.tracks[0].length_seconds, 215.5);
    using tag = std::pair<std::string, std::string>;
    EXPECT_EQ(s.tracks[0].tags,
              (std::vector<tag>{{"artist", "Lune"}, {"title", "Café Olé"}, {"album", "X"}, {"date", "1999"}}));

    ASSERT_EQ(s.steps.size(), 10u);
    EXPECT_EQ(s.steps[0].kind, step_kind::flow);
    EXPECT_EQ(s.steps[0].text, "Random");
    EXPECT_EQ(s.steps[1].kind, step_kind::start);
    EXPECT_EQ(s.steps[2].kind, step_kind::play);
    EXPECT_EQ(s.steps[2].number, 1);
    EXPECT_EQ(s.steps[3].number, -650);
    EXPECT_EQ(s.steps[4].number, -650);
    EXPECT_EQ(s.steps[5].kind, step_kind::edit_tag);
    EXPECT_EQ(s.steps[5].text, "title");
    EXPECT_EQ(s.steps[5].value, "New");
    EXPECT_EQ(s.steps[6].number, 1500);
    EXPECT_EQ(s.steps[6].line, 14);
    EXPECT_EQ(s.steps[6].source, "wait 1500");
    EXPECT_EQ(s.steps[7].kind, step_kind::quit);
    EXPECT_EQ(s.steps[8].kind, step_kind::expect_file_contains);
    EXPECT_EQ(s.steps[8].text, "New");
    EXPECT_EQ(s.steps[9].kind, step_kind::expect_file); // quoted: the text itself, not the keyword
    EXPECT_EQ(s.steps[9].text, "contains");
}

// An extra output's settings are keyed "output<N>_" and the name, for N from 2 to 9; show and the
// file expectations take the output's number first (1 the main file), and without one mean the
// main file (show: every file), so that `expect-file 5` still expects the text 5.
TEST(session_script, extra_outputs_and_the_steps_about_them)
{
    parse_result r = parse(with_tracks("show\nshow 3\nexpect-file 2 \"a\"\nexpect-file 9 contains \"b\"\n"
                                       "expect-file 5\nexpect-file contains \"c\"\nexpect-no-file 4\nexpect-no-file\n")
                               .insert(0, "set output2_file_name \"t.txt\"\nset output9_on 0\n"));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.value.settings.size(), 2u);
    EXPECT_TRUE(r.value.settings[0].is_text);
    EXPECT_FALSE(r.value.settings[1].is_text);
    struct expected_step {
        step_kind kind;
        int output;
        const char* text;
    };
    const expected_step steps[] = {
        {step_kind::show, 0, ""},           {step_kind::show, 3, ""},
        {step_kind::expect_file, 2, "a"},   {step_kind::expect_file_contains, 9, "b"},
        {step_kind::expect_file, 1, "5"},   {step_kind::expect_file_contains, 1, "c"},
        {step_kind::expect_no_file, 4, ""}, {step_kind::expect_no_file, 1, ""},
    };
    ASSERT_EQ(r.value.steps.size(), std::size(steps) + 2); // with start and quit
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const step& s = r.value.steps[i + 1];
        EXPECT_EQ(s.kind, steps[i].kind) << s.source;
        EXPECT_EQ(s.output, steps[i].output) << s.source;
        EXPECT_EQ(s.text, steps[i].text) << s.source;
    }
}

TEST(session_script, escapes_in_quoted_text)
{
    parse_result r = parse("set format_string_new \"a\\r\\nb\\tc \\\"q\\\" \\\\ # not a comment\"\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value.settings[0].text, "a\r\nb\tc \"q\" \\ # not a comment");
}

TEST(session_script, quoted_text_goes_on_past_a_backslash_at_line_end)
{
    parse_result r = parse("track \"a\" length 1\n"
                           "start\n"
                           "expect-file \"Now playing:\\r\\n\\\r\n"
                           "             Artist - \\\n"
                           "\tTitle\" # the layout of the file\n"
                           "expect-file contains \"# kept\"\n");
    ASSERT_TRUE(r.ok) << r.error;
    const step& s = r.value.steps[1];
    EXPECT_EQ(s.text, "Now playing:\r\nArtist - Title");
    EXPECT_EQ(s.line, 3);
    EXPECT_EQ(s.source, "expect-file \"Now playing:\\r\\n");
    EXPECT_EQ(r.value.steps[2].line, 6);
    EXPECT_EQ(r.value.steps[2].text, "# kept");
}

TEST(session_script, a_lone_backslash_continues_the_line)
{
    parse_result r = parse("track \"a\" length 1 \\\r\n"
                           "    artist \"A\" \\   \n"
                           "    title \"T\"\n"
                           "set file_name C:\\out\\\n"
                           "start\n");
    ASSERT_TRUE(r.ok) << r.error;
    using tag = std::pair<std::string, std::string>;
    EXPECT_EQ(r.value.tracks[0].tags, (std::vector<tag>{{"artist", "A"}, {"title", "T"}}));
    EXPECT_EQ(r.value.settings[0].text, "C:\\out\\"); // a backslash ending a word is the word's
    EXPECT_EQ(r.value.steps[0].line, 5);
}

TEST(session_script, start_and_quit_are_implied)
{
    parse_result only_setup = parse("set plugin_on 1\n");
    ASSERT_TRUE(only_setup.ok) << only_setup.error;
    ASSERT_EQ(only_setup.value.steps.size(), 2u);
    EXPECT_EQ(only_setup.value.steps[0].kind, step_kind::start);
    EXPECT_EQ(only_setup.value.steps[1].kind, step_kind::quit);
    EXPECT_EQ(only_setup.value.steps[1].line, 0);

    parse_result no_quit = parse(with_tracks("play\nwait 10\n"));
    ASSERT_TRUE(no_quit.ok) << no_quit.error;
    EXPECT_EQ(no_quit.value.steps.back().kind, step_kind::quit);
    EXPECT_EQ(no_quit.value.steps[1].number, 0); // play without a number
}

TEST(session_script, windows_line_ends_and_mark_are_accepted)
{
    parse_result r = parse("\xEF\xBB\xBFset plugin_on 1\r\nset file_name \"x\"\r\n");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.value.settings.size(), 2u);
    EXPECT_EQ(r.value.settings[1].text, "x");
}

TEST(session_script, errors_name_the_line)
{
    struct bad {
        std::string text;
        std::string error;
    };
    const bad cases[] = {
        {with_tracks("paly\n"), "t.session:4: unknown step 'paly' (did you mean 'play'?)"},
        {"set plugin_onn 1\n", "t.session:1: unknown setting 'plugin_onn' (did you mean 'plugin_on'?)"},
        {"set plugin_on yes\n", "t.session:1: 'set' needs a value as a whole number, got 'yes'"},
        {"set plugin_on \"1\"\n", "t.session:1: 'set' needs a value as a whole number, got '1'"},
        {"set write_timer 99999999999\n",
         "t.session:1: a value must be from -2147483648 to 2147483647, got 99999999999"},
        {"set plugin_on\n", "t.session:1: 'set' needs a value"},
        {"set plugin_on 1 2\n", "t.session:1: unexpected '2' after 'set'"},
        {"\n\nset file_name \"open\n", "t.session:3: unterminated quoted text (end a line with \\ to go on)"},
        {"set file_name \"a\\\n  b\\\n", "t.session:1: unterminated quoted text (end a line with \\ to go on)"},
        {"set file_name \"a\\\n  \\q\"\n", "t.session:2: unknown escape '\\q' (use \\r \\n \\t \\\" \\\\, or \\ at the "
                                           "end of a line)"},
        {"set file_name \"a\\\n b\"\nbogus\n", "t.session:3: unknown step 'bogus'"},
        {std::string("\xFF\xFEs\0e\0t\0", 8),
         "t.session:1: the file is in UTF-16 (it begins with a UTF-16 byte order mark): a session file is read as "
         "UTF-8; save it as UTF-8"},
        {std::string("s\0e\0t\0", 6), "t.session:1: the file holds zero bytes, so it is not UTF-8 text (UTF-16 "
                                      "without a mark?): a session file is read as UTF-8; save it as UTF-8"},
        {"set file_name \"a\\qb\"\n",
         "t.session:1: unknown escape '\\q' (use \\r \\n \\t \\\" \\\\, or \\ at the end of a line)"},
        {"set file_name \"a\"b\n", "t.session:1: missing space after quoted text"},
        {"set file_name a\"b\"\n", "t.session:1: stray quote in 'a\"'"},
        {"\"start\"\n", "t.session:1: a line starts with a step or a setting, not with quoted text"},
        {"track a.mp3\n", "t.session:1: 'track' needs a path in quotes, got 'a.mp3'"},
        {"track \"\"\n", "t.session:1: the track's path is empty"},
        {"track \"a\" length -1\n", "t.session:1: a length in seconds must be from 0 to 1000000000, got -1"},
        {"track \"a\" length 1e3\n", "t.session:1: 'track' needs a length in seconds as a number, got '1e3'"},
        {"track \"a\" year 1999\n", "t.session:1: unknown track field 'year' (length, artist, title, album, tag)"},
        {"track \"a\" tag \"date\"\n", "t.session:1: 'track' needs a value for the tag"},
        {"play\n", "t.session:1: 'play' needs a track: add a 'track' line before 'start'"},
        {"start\nplay\n", "t.session:2: 'play' needs a track: add a 'track' line before 'start'"},
        {with_tracks("play 3\n"), "t.session:4: a track number must be from 1 to 2, got 3"},
        {with_tracks("play 0\n"), "t.session:4: a track number must be from 1 to 2, got 0"},
        {with_tracks("set plugin_on 1\n"), "t.session:4: 'set' must come before 'start'"},
        {with_tracks("track \"c\"\n"), "t.session:4: 'track' must come before 'start'"},
        {with_tracks("start\n"), "t.session:4: 'start' given twice"},
        {with_tracks("quit\nplay\n"), "t.session:5: 'play' after 'quit': only 'show' and expectations may follow"},
        {with_tracks("quit\nquit\n"), "t.session:5: 'quit' after 'quit': only 'show' and expectations may follow"},
        {with_tracks("wait\n"), "t.session:4: 'wait' needs milliseconds"},
        {with_tracks("wait -1\n"), "t.session:4: milliseconds must be from 0 to 2147483647, got -1"},
        {with_tracks("wait 1.5\n"), "t.session:4: 'wait' needs milliseconds as a whole number, got '1.5'"},
        {with_tracks("seek x\n"), "t.session:4: 'seek' needs a position in seconds as a number, got 'x'"},
        {with_tracks("volume 3\n"), "t.session:4: a volume in dB must be from -100 to 0, got 3"},
        {with_tracks("volume raw -10001\n"), "t.session:4: a raw volume must be from -10000 to 0, got -10001"},
        {with_tracks("volume raw\n"), "t.session:4: 'volume' needs a raw volume"},
        {with_tracks("stop-after-current 2\n"), "t.session:4: 'stop-after-current' takes 0 or 1, got 2"},
        {with_tracks("edit-tag 1 \"title\"\n"), "t.session:4: 'edit-tag' needs a value for the tag"},
        {with_tracks("edit-tag 1 \"\" \"x\"\n"), "t.session:4: the tag's name is empty"},
        {"flow \"random\"\n", "t.session:1: unknown playback order 'random' (\"Default\", \"Repeat (playlist)\", "
                              "\"Repeat (track)\", \"Random\", \"Shuffle (tracks)\")"},
        {with_tracks("pause now\n"), "t.session:4: unexpected 'now' after 'pause'"},
        {with_tracks("expect-file contains\n"), "t.session:4: 'expect-file' needs the text to look for"},
        {with_tracks("menu\n"), "t.session:4: 'menu' needs a command path, e.g. \"Scribbet/Write text file now\""},
        {"set output2_file_nam \"a\"\n",
         "t.session:1: unknown setting 'output2_file_nam' (did you mean 'output2_file_name'?)"},
        {"set output10_on 1\n", "t.session:1: unknown setting 'output10_on' (did you mean 'output2_on'?)"},
        {"set output1_on 1\n", "t.session:1: unknown setting 'output1_on' (did you mean 'output2_on'?)"},
        {"set output3_on \"1\"\n", "t.session:1: 'set' needs a value as a whole number, got '1'"},
        {with_tracks("show 10\n"), "t.session:4: an output number must be from 1 to 9, got 10"},
        {with_tracks("expect-no-file 0\n"), "t.session:4: an output number must be from 1 to 9, got 0"},
    };
    for (const bad& c : cases) {
        parse_result r = parse(c.text);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
    }
}

TEST(session_script, every_mistake_is_reported_and_nothing_is_returned)
{
    // A mistake inside a quoted text ends its line; the lines after it are still read.
    parse_result r = parse("set plugin_on 1\n"
                           "bogus\n"
                           "set file_name \"a\\qb\" and more\n"
                           "set plugin_on 2\n"
                           "also bogus\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "t.session:2: unknown step 'bogus'\n"
                       "t.session:3: unknown escape '\\q' (use \\r \\n \\t \\\" \\\\, or \\ at the end of a line)\n"
                       "t.session:5: unknown step 'also'");
    EXPECT_TRUE(r.value.settings.empty());
    EXPECT_TRUE(r.value.steps.empty());
    EXPECT_TRUE(r.warnings.empty());
}

TEST(session_script, mistakes_past_the_first_twenty_are_counted)
{
    std::string text;
    for (int i = 0; i < 23; ++i)
        text += "bogus\n";
    parse_result r = parse(text);
    EXPECT_FALSE(r.ok);
    std::string expected;
    for (int i = 1; i <= 20; ++i)
        expected += "t.session:" + std::to_string(i) + ": unknown step 'bogus'\n";
    EXPECT_EQ(r.error, expected + "t.session: 3 more mistakes not shown");
}

TEST(session_script, start_is_implied_before_the_first_step_that_needs_it)
{
    // Host settings may come first; the first player step starts the component.
    parse_result r = parse("track \"a.mp3\"\n"
                           "flow \"Random\"\n"
                           "play 1\n"
                           "wait 10\n");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.value.steps.size(), 5u);
    EXPECT_EQ(r.value.steps[0].kind, step_kind::flow);
    EXPECT_EQ(r.value.steps[1].kind, step_kind::start);
    EXPECT_EQ(r.value.steps[1].line, 3);
    EXPECT_EQ(r.value.steps[2].kind, step_kind::play);
    EXPECT_EQ(r.value.steps[4].kind, step_kind::quit);

    parse_result looking = parse("expect-no-file\n");
    ASSERT_TRUE(looking.ok) << looking.error;
    EXPECT_EQ(looking.value.steps[0].kind, step_kind::start);
    EXPECT_EQ(looking.value.steps[1].kind, step_kind::expect_no_file);

    parse_result late = parse("play\ntrack \"a.mp3\"\n");
    EXPECT_EQ(late.error, "t.session:1: 'play' needs a track: add a 'track' line before 'start'\n"
                          "t.session:2: 'track' must come before 'start'");
}

TEST(session_script, values_the_component_repairs_are_warned_about)
{
    struct value_case {
        std::string line;
        bool warned;
    };
    const value_case cases[] = {
        {"set file_format 0", false},        {"set file_format 2", false},
        {"set file_format 3", false},        {"set file_format 4", true},
        {"set file_format 7", true},         {"set file_format -1", true},
        {"set append_text 1", false},        {"set append_text 2", true},
        {"set write_timer 100", false},      {"set write_timer 999999999", false},
        {"set write_timer 99", true},        {"set write_timer 1000000000", true},
        {"set write_timer -5", true},        {"set plugin_on 5", false}, // on, as any value but 0
        {"set file_name \"7\"", false},      {"set output4_file_format 3", false},
        {"set output4_file_format 4", true}, {"set output9_append_text 2", true},
        {"set output2_on 7", false},
    };
    for (const value_case& c : cases) {
        parse_result r = parse("\n" + c.line + "\n");
        ASSERT_TRUE(r.ok) << c.line << ": " << r.error;
        if (!c.warned) {
            EXPECT_TRUE(r.warnings.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(r.warnings.size(), 1u) << c.line;
        EXPECT_EQ(r.warnings[0].rfind("t.session:2: warning: " + c.line.substr(4) + " ", 0), 0u) << r.warnings[0];
    }
    parse_result r = parse("set file_format 7\n");
    EXPECT_EQ(r.warnings, std::vector<std::string>{
                              "t.session:1: warning: file_format 7 is not an encoding (0 ANSI, "
                              "1 UTF-8, 2 UTF-16LE, 3 UTF-8 without a mark): the component writes no text with it, and "
                              "its preferences page sets it back to 0"});
}

} // namespace
} // namespace tessaphon_host::session

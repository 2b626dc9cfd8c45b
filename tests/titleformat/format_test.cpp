#include "field_map.h"

#include <gtest/gtest.h>

namespace tessaphon_host::titleformat::testing {
namespace {

// The component's two default scripts, byte for byte.
constexpr const char playing_script[] =
    "//This is the default string. Remember this string uses titleformatting, and $char(13)$char(10) forces a new "
    "line, and also that the quit string doesnt not use titleformatting, it is just normal text. See help for a list "
    "of special fields.\r\n\r\n$if(%_is_paused%,Paused,Now "
    "Playing):$char(13)$char(10)\r\n[%artist%]$char(13)$char(10)\r\n[%title%]$char(13)$char(10)\r\n[%album%]";
constexpr const char stopped_script[] =
    "//This is a example of a more complex stop string. You do not have to use %_stop_reason%, you can just use a "
    "normal string or turn off titleformatting here if desired.\r\n\r\n$select(%_stop_reason%,Stopped.,Stopped "
    "'('end of playlist')',Track info pending...,Stopped.)";

TEST(titleformat, default_scripts)
{
    struct row {
        const char* script;
        field_map fields;
        const char* expected;
    };
    const row rows[] = {
        {playing_script, {{"artist", "A"}, {"title", "T"}, {"album", "L"}}, "Now Playing:\r\nA\r\nT\r\nL"},
        {playing_script,
         {{"artist", "A"}, {"title", "T"}, {"album", "L"}, {"_is_paused", "1"}},
         "Paused:\r\nA\r\nT\r\nL"},
        {playing_script, {{"artist", "A"}, {"title", "T"}}, "Now Playing:\r\nA\r\nT\r\n"},
        {playing_script, {}, "Now Playing:\r\n\r\n\r\n"},
        {stopped_script, {{"_stop_reason", "1"}}, "Stopped."},
        {stopped_script, {{"_stop_reason", "2"}}, "Stopped (end of playlist)"},
        {stopped_script, {{"_stop_reason", "3"}}, "Track info pending..."},
        {stopped_script, {{"_stop_reason", "4"}}, "Stopped."},
        {stopped_script, {{"_stop_reason", "5"}}, ""},
    };
    for (const row& r : rows) {
        bool ok = false;
        EXPECT_EQ(format(r.script, r.fields, &ok), r.expected) << r.script;
        EXPECT_TRUE(ok);
    }
}

const field_map track{
    {"artist", "Iron Maiden"},
    {"title", "Hallowed Be Thy Name"},
    {"empty", ""},
};

void expect_cases(const script_case* begin, const script_case* end, const field_source& fields = track)
{
    for (const script_case* c = begin; c != end; ++c) {
        bool ok = !c->ok;
        EXPECT_EQ(format(c->script, fields, &ok), c->expected) << "script: " << c->script;
        EXPECT_EQ(ok, c->ok) << "script: " << c->script;
    }
}

TEST(titleformat, text_fields_and_sections)
{
    const script_case cases[] = {
        {"", ""},
        {"plain text, with commas (and brackets)", "plain text, with commas (and brackets)"},
        {"%artist% - %title%", "Iron Maiden - Hallowed Be Thy Name"},
        {"%missing%", "?"},
        {"100%%", "100%"},
        {"[%artist% - ]%title%", "Iron Maiden - Hallowed Be Thy Name"},
        {"[%missing% - ]%title%", "Hallowed Be Thy Name"},
        {"[%missing% - %artist%]", "? - Iron Maiden"}, // one field found is enough
        {"[x%empty%y]", "xy"},                         // found though empty
        {"[only text]", ""},                           // nothing true inside
        {"[a[%artist%]]", "aIron Maiden"},             // a shown inner section counts
        {"[a[%missing%]]", ""},
        {"[a[%missing%]b%artist%]", "abIron Maiden"},
        {"[%artist%, ]", "Iron Maiden, "},
        {"$if(%artist%,[%artist%,b],c)", "Iron Maiden,b"}, // a section keeps its commas
        {"$if(%artist%, yes , no)", " yes "},              // blanks in arguments are kept
    };
    expect_cases(std::begin(cases), std::end(cases));
}

TEST(titleformat, quotes_line_breaks_and_comments)
{
    const script_case cases[] = {
        {"'[%artist%]$if(,)'", "[%artist%]$if(,)"},
        {"$$", "$"},
        {"$$$$x", "$$x"},
        {"$upper(a$$b)", "A$B"},
        {"$$upper(b)", "$upper(b)"},
        {"$$$upper(b)", "$B"},
        {"$if(%artist%,$$,x)", "$"},
        {"[$$%artist%]", "$Iron Maiden"},
        {"'$$'", "$$"},
        {"''", "'"},
        {"'it''s'", "it's"},
        {"$if(%artist%,'a,b',c)", "a,b"},
        {"Stopped '('end')'", "Stopped (end)"},
        {"a\r\nb\nc\rd", "abcd"},
        {"'a\r\nb'", "ab"},
        {"a$crlf()b$char(13)$char(10)c", "a\r\nb\r\nc"},
        {"//comment\r\nx", "x"},
        {"x\r\n//one\n//two\ry", "xy"},
        {"x\r\n//last line", "x"},
        {"x // mid-line is text", "x // mid-line is text"},
        {"http://host/", "http://host/"},
        {" //indented is text", " //indented is text"},
        {"'//quoted'", "//quoted"},
        {"$if(%artist%,\r\n// why this branch\r\nyes,\r\nno)", "yes"},
    };
    expect_cases(std::begin(cases), std::end(cases));
}

TEST(titleformat, field_names_pass_as_written)
{
    field_map fields{{"_is_paused", "1"}};
    EXPECT_EQ(format("%_IS_Paused% %Artist%", fields), "1 ?");
    EXPECT_EQ(fields.asked, (std::vector<std::string>{"_IS_Paused", "Artist"}));
}

TEST(titleformat, malformed_scripts_show_markers)
{
    const script_case cases[] = {
        {"a$foo(x)b", "a[UNKNOWN FUNCTION]b", false},
        {"$left(abc)", "[WRONG ARGUMENT COUNT]", false},
        {"$crlf(x)", "[WRONG ARGUMENT COUNT]", false},
        {"$replace(a,b)", "[WRONG ARGUMENT COUNT]", false},
        {"$replace(a,b,c,d)", "[WRONG ARGUMENT COUNT]", false},
        {"a$if(%artist%,x", "a[SYNTAX ERROR]", false},
        {"a[b%artist%", "a[SYNTAX ERROR]", false},
        {"a'b", "a[SYNTAX ERROR]", false},
        {"a%b", "a[SYNTAX ERROR]", false},
        {"a)b", "a[SYNTAX ERROR]b", false},
        {"(a))", "(a)[SYNTAX ERROR]", false},
        {"$upper(a(b)c)", "A(Bc[SYNTAX ERROR]", false}, // parentheses in arguments need quotes
        {"a]b", "a[SYNTAX ERROR]b", false},
        {"[a)b%artist%]", "a[SYNTAX ERROR]bIron Maiden", false},
        {"$upper(a]b)", "A[SYNTAX ERROR]B", false},
        {"$ x", "[SYNTAX ERROR] x", false},
        {"$$$ x", "$[SYNTAX ERROR] x", false},
        {"$upper x", "[SYNTAX ERROR] x", false},
        {"$if", "[SYNTAX ERROR]", false},
        {"[%missing%$foo()]", "?[UNKNOWN FUNCTION]", false}, // the marker keeps its section visible
        {"$if(%missing%,$foo())", "", false},                // reported though not taken
    };
    expect_cases(std::begin(cases), std::end(cases));
}

TEST(titleformat, the_first_piece_that_does_not_parse_is_located)
{
    struct location_case {
        const char* script;
        std::size_t line; // 0: no error to locate
        std::size_t column;
        std::string_view marker;
    };
    const location_case cases[] = {
        {"a$if(%artist%,x", 1, 2, syntax_error_marker},                 // the call never closes
        {"ab\r\n[x", 2, 1, syntax_error_marker},                        // CR LF is one line end
        {"a\nb\rcd)", 3, 3, syntax_error_marker},                       // so are LF and CR alone
        {"\xC3\xA9\xC3\xA9'x", 1, 3, syntax_error_marker},              // columns count characters
        {"x\n$upper(a)$foo()\n$bar()", 2, 10, unknown_function_marker}, // the first of two
        {"[$left(a)]", 1, 2, argument_count_marker},                    // inside the section, not the section
        {"//a comment\r\n  %artist", 2, 3, syntax_error_marker},
        {"$if(%missing%,$foo())", 1, 15, unknown_function_marker}, // a branch not taken still counts
        {"%artist%$crlf()", 0, 0, {}},
        {"$repeat(x,2000000)", 0, 0, {}}, // past the output bound, but nothing fails to parse
    };
    for (const location_case& c : cases) {
        SCOPED_TRACE(c.script);
        bool ok = true;
        script_error error;
        format(c.script, track, &ok, &error);
        EXPECT_EQ(error.found, c.line != 0);
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.column, c.column);
        EXPECT_EQ(error.marker, c.marker);
    }
}

TEST(titleformat, ok_may_be_omitted)
{
    EXPECT_EQ(format("$foo()", track), "[UNKNOWN FUNCTION]");
    EXPECT_EQ(format("%artist%", track), "Iron Maiden");
}

} // namespace
} // namespace tessaphon_host::titleformat::testing

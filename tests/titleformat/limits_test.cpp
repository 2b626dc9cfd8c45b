#include "field_map.h"

#include <gtest/gtest.h>

namespace tessaphon_host::titleformat::testing {
namespace {

std::string nest(std::string_view open, std::string_view inner, std::string_view close, int depth)
{
    std::string script;
    for (int i = 0; i < depth; ++i)
        script += open;
    script += inner;
    for (int i = 0; i < depth; ++i)
        script += close;
    return script;
}

bool ends_with(const std::string& text, std::string_view tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

const field_map track{{"artist", "A"}};

TEST(titleformat_limits, nesting_up_to_the_limit_works)
{
    bool ok = false;
    EXPECT_EQ(format(nest("$upper(", "x", ")", max_nesting), track, &ok), "X");
    EXPECT_TRUE(ok);
    EXPECT_EQ(format(nest("[", "%artist%", "]", max_nesting), track, &ok), "A");
    EXPECT_TRUE(ok);
    EXPECT_EQ(format(nest("$upper(", "x", ")", max_nesting + 1), track, &ok), nesting_marker);
    EXPECT_FALSE(ok);
}

// Parsed past the limit by a flat scan: a hundred thousand levels end at once, with the text after
// the nest still formatted.
TEST(titleformat_limits, deep_nests_end_with_a_marker)
{
    const std::string marked = std::string(nesting_marker) + "|after";
    const std::pair<std::string, std::string> rows[] = {
        {nest("$left(", "x", ",99)", 100000) + "|after", marked},
        {nest("[", "%artist%", "]", 100000) + "|after", marked},
        {nest("$upper([", "'])'", "])", 100000) + "|after", marked},
        {nest("$if(a,", "x", ",y)", 100000) + "|after", "y|after"}, // in the branch not taken
    };
    for (const auto& [script, expected] : rows) {
        bool ok = true;
        EXPECT_EQ(format(script, track, &ok), expected);
        EXPECT_FALSE(ok);
    }
    bool ok = true;
    std::string unclosed = format(std::string(100000, '['), track, &ok);
    EXPECT_EQ(unclosed, syntax_error_marker);
    EXPECT_FALSE(ok);
}

TEST(titleformat_limits, growing_functions_stop_at_the_output_limit)
{
    const char* scripts[] = {
        "$repeat(abc,1000000000)",
        "$repeat($repeat($repeat(xy,1000),1000),1000)",
        "$pad(x,999999999999)",
        "$pad_right(x,999999999999)",
        "$num(1,999999999999)",
        "$tab(999999999999)",
        "$replace($repeat(a,100000),a,$repeat(b,100000))",
    };
    for (const char* script : scripts) {
        bool ok = true;
        std::string text = format(script, track, &ok);
        EXPECT_LE(text.size(), max_output_bytes) << script;
        EXPECT_TRUE(ends_with(text, output_too_long_marker)) << script;
        EXPECT_FALSE(ok) << script;
    }
}

TEST(titleformat_limits, output_of_exactly_the_limit_is_whole)
{
    std::string script(max_output_bytes, 'a');
    bool ok = false;
    EXPECT_EQ(format(script, track, &ok), script);
    EXPECT_TRUE(ok);
}

// A long field value is cut on a character boundary, never inside a character.
TEST(titleformat_limits, long_field_is_cut_between_characters)
{
    std::string accents;
    for (std::size_t i = 0; i < max_output_bytes; ++i)
        accents += "\xC3\xA9";
    field_map fields{{"big", accents}};
    bool ok = true;
    std::string text = format("x%big%", fields, &ok);
    ASSERT_TRUE(ends_with(text, output_too_long_marker));
    std::string kept = text.substr(0, text.size() - output_too_long_marker.size());
    EXPECT_LE(text.size(), max_output_bytes);
    EXPECT_EQ(kept.size() % 2, 1u); // "x" then whole two-byte characters
    EXPECT_EQ(kept.substr(kept.size() - 2), "\xC3\xA9");
    EXPECT_FALSE(ok);
}

// Each piece stays under the output limit, yet many large pieces are bounded too.
TEST(titleformat_limits, many_large_intermediates_run_out_of_work)
{
    std::string script;
    for (int i = 0; i < 1000; ++i)
        script += "$len($repeat(abcd,250000))";
    bool ok = true;
    std::string text = format(script, track, &ok);
    EXPECT_TRUE(ends_with(text, too_complex_marker));
    EXPECT_LT(text.size(), 1000u * 7);
    EXPECT_FALSE(ok);
}

TEST(titleformat_limits, script_past_the_limit_is_refused)
{
    bool ok = true;
    EXPECT_EQ(format(std::string(max_script_bytes + 1, 'a'), track, &ok), script_too_long_marker);
    EXPECT_FALSE(ok);
}

// Searching a long text for a long, nearly matching pattern stays linear.
TEST(titleformat_limits, replace_of_long_near_misses_finishes)
{
    std::string text(400000, 'a');
    std::string pattern = std::string(200000, 'a') + "b";
    std::string script = "$len($replace(" + text + "," + pattern + ",x))";
    bool ok = false;
    EXPECT_EQ(format(script, track, &ok), "400000");
    EXPECT_TRUE(ok);
}

} // namespace
} // namespace tessaphon_host::titleformat::testing

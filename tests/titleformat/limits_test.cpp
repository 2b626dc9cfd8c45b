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

// Repeats stop at the bound with whole characters of the unit, the same as any other text: three
// units' worth of a million fill the bound with 349 525 whole units and one "a" (1 048 576 bytes).
TEST(titleformat_limits, repeats_stop_at_the_bound_between_characters)
{
    const std::pair<std::string, std::string> rows[] = {
        {"$len($repeat(abc,1000000))", "1048576"},
        {"$replace($repeat(abc,1000000),abc,)", "a"},
        {"$len($repeat(\xC3\xA9,1000000))", "524288"},
        {"$len(x$repeat(\xC3\xA9,1000000))", "524288"}, // one byte short of the last character
        {"$len($repeat(ab,524288))", "1048576"},        // exactly the bound, not cut
    };
    for (const auto& [script, expected] : rows) {
        bool ok = true;
        std::string text = format(script, track, &ok);
        bool exact = script.find("524288") != std::string::npos;
        EXPECT_EQ(text, exact ? expected : expected + std::string(output_too_long_marker)) << script;
        EXPECT_EQ(ok, exact) << script;
    }
}

// Each pair of $replace is a pass over the whole text, charged as work: a short script of many
// pairs over a long text stops instead of running on (at the default bounds, seconds for each
// hundred pairs). Smaller bounds reach the same stop at a fraction of the cost.
TEST(titleformat_limits, many_replace_pairs_over_a_long_text_run_out_of_work)
{
    std::string script = "$len($replace($repeat(a,4000)";
    for (int i = 0; i < 100; ++i)
        script += ",b,c";
    script += "))";
    bool ok = true;
    std::string text = format(script, track, &ok, nullptr, {4096, 64 * 4096});
    EXPECT_TRUE(ends_with(text, too_complex_marker)) << text;
    EXPECT_FALSE(ok);
}

// Smaller bounds hold as the defaults do (the fuzzer runs with them): 32 bytes, marker included,
// cut between characters; and a work bound smaller than two repeats' texts.
TEST(titleformat_limits, smaller_bounds_are_kept)
{
    const std::string cut(output_too_long_marker);
    const std::pair<std::string, std::string> rows[] = {
        {"$repeat(ab,100)", "abababababababa" + cut},
        {"%artist%$repeat(\xC3\xA9,100)", "A\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" + cut},
    };
    for (const auto& [script, expected] : rows) {
        bool ok = true;
        EXPECT_EQ(format(script, track, &ok, nullptr, {32, 1u << 20}), expected) << script;
        EXPECT_FALSE(ok) << script;
    }
    bool ok = true;
    std::string text = format("$len($repeat(ab,100))$len($repeat(ab,100))", track, &ok, nullptr, {4096, 300});
    EXPECT_TRUE(ends_with(text, too_complex_marker)) << text;
    EXPECT_FALSE(ok);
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

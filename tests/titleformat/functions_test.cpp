#include "field_map.h"

#include <gtest/gtest.h>

namespace tessaphon_host::titleformat::testing {
namespace {

const field_map track{
    {"artist", "Iron Maiden"},
    {"title", "Bring Your Daughter... to the Slaughter"},
    {"path", "C:\\Music\\Iron Maiden\\Singles\\07 - Daughter.mp3"},
    {"num", "7"},
    {"tracknumber", "03/12"},
    {"empty", ""},
    {"album", "(What's the Story) Morning Glory?"},
    {"song", "don't stop (live) jay-z"},
};

void expect_cases(std::initializer_list<script_case> cases)
{
    for (const script_case& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(format(c.script, track, &ok), c.expected) << "script: " << c.script;
        EXPECT_EQ(ok, c.ok) << "script: " << c.script;
    }
}

TEST(titleformat_functions, conditionals)
{
    expect_cases({
        {"$if(%artist%,yes,no)", "yes"},
        {"$if(%missing%,yes,no)", "no"},
        {"$if(%missing%,yes)", ""},
        {"$if(%empty%,yes,no)", "yes"},  // found counts, not non-empty
        {"[$if(%artist%,yes)]", "yes"},  // a passed test makes it true
        {"[$if(%missing%,yes,no)]", ""}, // a literal branch is not
        {"[$if(%missing%,,%artist%)]", "Iron Maiden"},
        {"$if(%artist%,ok,$repeat(x,999999999))", "ok"}, // the other branch is never run
        {"$if2(%missing%,fallback)", "fallback"},
        {"$if2(%artist%,fallback)", "Iron Maiden"},
        {"$if3(%missing%,%nope%,%num%,last)", "7"},
        {"$if3(%missing%,last)", "last"},
        {"$ifequal(7,%num%,same,diff)", "same"},
        {"$ifequal(007,7,same,diff)", "same"}, // compared as numbers
        {"$ifequal(a,b,same,diff)", "same"},   // no number is 0
        {"$ifgreater(10,9,gt,le)", "gt"},      // not compared as text
        {"$ifgreater(9,9,gt,le)", "le"},
        {"$iflonger(%artist%,10,long,short)", "long"},
        {"$iflonger(h\xC3\xA9\xC3\xA9,3,long,short)", "short"}, // characters, not bytes
        {"$select(2,a,b,c)", "b"},
        {"$select(0,a,b)", ""},
        {"$select(3,a,b)", ""},
        {"$select(%tracknumber%,a,b,c)", "c"},
    });
}

TEST(titleformat_functions, tests_are_true_or_false_with_empty_text)
{
    expect_cases({
        {"$if($and(%artist%,%num%),y,n)", "y"},
        {"$if($and(%artist%,%missing%),y,n)", "n"},
        {"$if($or(%missing%,%num%),y,n)", "y"},
        {"$if($or(%missing%,%nope%),y,n)", "n"},
        {"$if($not(%missing%),y,n)", "y"},
        {"$if($not(%artist%),y,n)", "n"},
        {"$if($strcmp(abc,abc),y,n)", "y"},
        {"$if($strcmp(abc,ABC),y,n)", "n"},
        {"$if($stricmp(abc,ABC),y,n)", "y"},
        {"$if($stricmp(\xC3\x89mile,\xC3\xA9mile),y,n)", "y"},
        {"$if($greater(10,9),y,n)", "y"},
        {"$if($greater(-1,0),y,n)", "n"},
        {"$if($longer(abc,ab),y,n)", "y"},
        {"$if($longer(\xC3\xA9\xC3\xA9,abc),y,n)", "n"}, // 2 characters in 4 bytes
        {"[$strcmp(a,a)x]", "x"},
        {"<$strcmp(a,a)$not(%artist%)>", "<>"},
    });
}

TEST(titleformat_functions, text)
{
    expect_cases({
        {"$len(%artist%)", "11"},
        {"$len(h\xC3\xA9llo)", "5"},
        {"$left(%artist%,4)", "Iron"},
        {"$left(abc,10)", "abc"},
        {"$left(abc,-1)", ""},
        {"$left(h\xC3\xA9llo,2)", "h\xC3\xA9"},
        {"$right(%artist%,6)", "Maiden"},
        {"$right(abc,10)", "abc"},
        {"$right(h\xC3\xA9llo,4)", "\xC3\xA9llo"},
        {"$pad(ab,4)|", "ab  |"},
        {"$pad(ab,4,-)", "ab--"},
        {"$pad(abcdef,4)", "abcdef"},
        {"$pad(\xC3\xA9,3,\xC2\xB7x)", "\xC3\xA9\xC2\xB7\xC2\xB7"}, // counted and filled by characters
        {"$pad_right(ab,4)", "  ab"},
        {"$pad_right(7,3,0)", "007"},
        {"$num(7,3)", "007"},
        {"$num(1234,2)", "1234"},
        {"$num(-5,3)", "-005"},
        {"$num(%tracknumber%,2)", "03"},
        {"$num(x,2)", "00"},
        {"$upper(mot\xC3\xB6rhead \xC3\xB7)", "MOT\xC3\x96RHEAD \xC3\xB7"},
        {"$lower(\xC3\x89T\xC3\x89 Ab \xC3\x97)", "\xC3\xA9t\xC3\xA9 ab \xC3\x97"},
        {"$caps(the NUMBER of the beast)", "The Number Of The Beast"},
        {"$caps(%song%)", "Don't Stop (Live) Jay-Z"},
        {"$trim(  a b  )", "a b"},
        {"$replace(%artist%,Iron,Lead)", "Lead Maiden"},
        {"$replace(aaaa,aa,b)", "bb"},
        {"$replace(aabaaab,aaab,X)", "aabX"}, // a partial match restarts inside itself
        {"$replace(abc,,x)", "abc"},
        {"$replace(a-b_c,-, ,_, )", "a b c"},
        {"$replace(ab,a,b,b,c)", "cc"}, // pairs apply one after another
        {"$repeat(ab,3)", "ababab"},
        {"$repeat(abc,5)", "abcabcabcabcabc"},
        {"$repeat(\xC3\xA9,8)", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"$repeat(ab,0)$repeat(ab,-2)", ""},
        {"$UPPER(a)$Len(ab)", "A2"}, // names ignore case
    });
}

// Unicode's simple mappings: one code point to one, whatever the script, so the length never
// changes (no "SS" for the sharp s).
TEST(titleformat_functions, case_mapping_covers_unicode)
{
    expect_cases({
        {"$upper(\xD0\xB1\xD0\xB8\xD1\x82\xD0\xBB\xD0\xB7)", "\xD0\x91\xD0\x98\xD0\xA2\xD0\x9B\xD0\x97"}, // битлз
        {"$lower(\xD0\x91\xD0\x98\xD0\xA2\xD0\x9B\xD0\x97 AB)", "\xD0\xB1\xD0\xB8\xD1\x82\xD0\xBB\xD0\xB7 ab"},
        {"$upper(\xCE\xB1\xCE\xB2\xCE\xB3)", "\xCE\x91\xCE\x92\xCE\x93"},
        {"$lower(\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91)", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1"},
        {"$upper(\xD5\xA1\xD5\xA2)", "\xD4\xB1\xD4\xB2"},                 // Armenian
        {"$upper(\xC5\x93\xC4\x9F\xC5\xBE)", "\xC5\x92\xC4\x9E\xC5\xBD"}, // Latin Extended-A
        {"$upper(\xC3\x9F\xC3\xBF)", "\xC3\x9F\xC5\xB8"},                 // sharp s has no simple upper
        {"$upper(\xEF\xBD\x81)", "\xEF\xBC\xA1"},                         // fullwidth a
        {"$upper(\xE2\x85\xB0)", "\xE2\x85\xA0"},                         // small roman numeral one
        {"$upper(\xE4\xB8\xAD x)", "\xE4\xB8\xAD X"},                     // no case: unchanged
        {"$upper(\xF0\x90\x90\xA8)$lower(\xF0\x90\x90\x80)", "\xF0\x90\x90\x80\xF0\x90\x90\xA8"}, // Deseret
        {"$upper(a\xFF\xC3 b)", "A\xFF\xC3 B"}, // stray bytes pass through
        {"$caps(\xCE\xBF\xCE\x94\xCE\xA5\xCE\xA3\xCE\xA3\xCE\x95\xCE\x91\xCE\xA3 \xD1\x91\xD0\xB6)",
         "\xCE\x9F\xCE\xB4\xCF\x85\xCF\x83\xCF\x83\xCE\xB5\xCE\xB1\xCF\x83 \xD0\x81\xD0\xB6"},
        {"$if($stricmp(\xD0\x81\xD0\xB6,\xD1\x91\xD0\x96),y,n)", "y"},
    });
}

// Corners of Unicode's tables that Windows' own tables (Wine's at least) leave unmapped: there the
// system decides, so these hold where ICU does the mapping.
TEST(titleformat_functions, case_mapping_corners)
{
#ifdef _WIN32
    GTEST_SKIP() << "on Windows the system's case tables decide these";
#else
    expect_cases({
        {"$upper(\xCE\xB1\xCE\xB2\xCE\xB3 \xCF\x82)", "\xCE\x91\xCE\x92\xCE\x93 \xCE\xA3"}, // final sigma
        {"$lower(\xE1\xBA\x9E)", "\xC3\x9F"},                                               // capital sharp s
        {"$caps(\xC7\x86ungla \xC7\x84X)", "\xC7\x85ungla \xC7\x85x"},                      // title case of a digraph
    });
#endif
}

TEST(titleformat_functions, numbers)
{
    expect_cases({
        {"$add(1,2,3)", "6"},
        {"$add(%num%,1)", "8"},
        {"$add( 5x,+2)", "7"}, // leading blanks, a sign, junk after
        {"$sub(10,3,2)", "5"},
        {"$mul(-3,4)", "-12"},
        {"$div(7,2) $div(-7,2)", "3 -3"},
        {"$div(7,0) $mod(7,0)", "7 7"},
        {"$mod(7,3) $mod(-7,3)", "1 -1"},
        {"$min(3,-1,2) $max(3,-1,2)", "-1 3"},
        {"$add(9223372036854775807,1)", "-9223372036854775808"},
        {"$add(99999999999999999999,0) $add(-99999999999999999999,0)", "9223372036854775807 -9223372036854775808"},
        {"$div(-9223372036854775808,-1) $mod(-9223372036854775808,-1)", "-9223372036854775808 0"},
        {"$num(-9223372036854775808,1)", "-9223372036854775808"},
    });
}

TEST(titleformat_functions, characters)
{
    expect_cases({
        {"$char(65)$char(233)$char(8364)$char(128512)", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"$char(0)|$char(55296)|$char(1114112)|$char(-1)", "|||"},
        {"a$tab()b$tab(2)c", "a\tb\t\tc"},
        {"$abbr(%title%)", "BYDttS"},
        {"$abbr(Live in 1988)", "Li1988"},
        {"$abbr(%album%)", "WtSMG"},
        {"$abbr(\xC3\x89mile Zola)", "\xC3\x89Z"},
        {"$abbr(Short,10) $abbr(Not So Short,10)", "Short NSS"},
    });
}

TEST(titleformat_functions, paths)
{
    expect_cases({
        {"$directory(%path%)", "Singles"},
        {"$directory(%path%,2)", "Iron Maiden"},
        {"$directory(%path%,4)", "C:"},
        {"$directory(%path%,5)|$directory(%path%,0)", "|"},
        {"$directory(/music//rock/a.mp3)", "rock"},
        {"$directory(a.mp3)", ""},
        {"$ext(%path%)", "mp3"},
        {"$ext(x.tar.gz)", "gz"},
        {"$ext(c:\\a.b\\file)|$ext(.hidden)", "|"},
        {"$filename(%path%)", "07 - Daughter"},
        {"$filename(x.tar.gz)", "x.tar"},
        {"$filename(/a/.hidden)", ".hidden"},
        {"$filename(c:\\dir\\)", ""},
    });
}

// A function over a field keeps the field's truth, so its section vanishes with the field.
TEST(titleformat_functions, truth_follows_the_text_argument)
{
    expect_cases({
        {"[$upper(%missing%)]", ""},
        {"[$upper(%artist%)]", "IRON MAIDEN"},
        {"[$len(%missing%)]", ""},
        {"[$add(%missing%,1)]", ""},
        {"[$add(%num%,1)]", "8"},
        {"[$directory(%path%)]", "Singles"},
        {"[$char(65)$crlf()]", ""},
    });
}

} // namespace
} // namespace tessaphon_host::titleformat::testing

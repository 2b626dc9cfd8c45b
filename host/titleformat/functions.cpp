#include "titleformat/functions.h"

#include "titleformat/text_ops.h"
#include "titleformat/utf8.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tessaphon_host::titleformat::detail {
namespace {

using args_t = std::vector<node>;
using std::int64_t;

// ---- helpers ----------------------------------------------------------------------------------

piece number_piece(int64_t value, bool truth)
{
    return {std::to_string(value), truth};
}
piece test_result(bool passed)
{
    return {{}, passed};
}
int64_t number_of(evaluator& ev, const node& arg)
{
    return to_number(ev.evaluate(arg).text);
}

bool any_true(const std::vector<piece>& values)
{
    return std::any_of(values.begin(), values.end(), [](const piece& p) { return p.truth; });
}

// Arithmetic wraps around in 64 bits instead of overflowing.
int64_t wrap(std::uint64_t value)
{
    return static_cast<int64_t>(value);
}
std::uint64_t bits(int64_t value)
{
    return static_cast<std::uint64_t>(value);
}

template <typename Combine> piece fold_numbers(evaluator& ev, const args_t& args, Combine combine)
{
    std::vector<piece> values = ev.evaluate_all(args);
    int64_t result = to_number(values[0].text);
    for (std::size_t i = 1; i < values.size(); ++i)
        result = combine(result, to_number(values[i].text));
    return number_piece(result, any_true(values));
}

// A conditional takes the truth of what it chose, and is true as well when its test passed.
piece choose(evaluator& ev, bool passed, const node& when_true, const node* when_false)
{
    piece result = passed ? ev.evaluate(when_true) : when_false ? ev.evaluate(*when_false) : piece{};
    result.truth = result.truth || passed;
    return result;
}

// ---- conditionals -----------------------------------------------------------------------------

piece fn_if(evaluator& ev, const args_t& args)
{
    return choose(ev, ev.evaluate(args[0]).truth, args[1], args.size() > 2 ? &args[2] : nullptr);
}

piece fn_if2(evaluator& ev, const args_t& args)
{
    piece first = ev.evaluate(args[0]);
    return first.truth ? first : ev.evaluate(args[1]);
}

piece fn_if3(evaluator& ev, const args_t& args)
{
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        piece candidate = ev.evaluate(args[i]);
        if (candidate.truth)
            return candidate;
    }
    return ev.evaluate(args.back());
}

piece fn_ifequal(evaluator& ev, const args_t& args)
{
    bool passed = number_of(ev, args[0]) == number_of(ev, args[1]);
    return choose(ev, passed, args[2], &args[3]);
}

piece fn_ifgreater(evaluator& ev, const args_t& args)
{
    bool passed = number_of(ev, args[0]) > number_of(ev, args[1]);
    return choose(ev, passed, args[2], &args[3]);
}

piece fn_iflonger(evaluator& ev, const args_t& args)
{
    auto length = static_cast<int64_t>(char_count(ev.evaluate(args[0]).text));
    return choose(ev, length > number_of(ev, args[1]), args[2], &args[3]);
}

// $select(n,a,b,...): the n-th of the rest, counted from 1; nothing when out of range.
piece fn_select(evaluator& ev, const args_t& args)
{
    int64_t index = number_of(ev, args[0]);
    if (index < 1 || index >= static_cast<int64_t>(args.size()))
        return {};
    return ev.evaluate(args[static_cast<std::size_t>(index)]);
}

// ---- tests: empty text, the result is the truth -------------------------------------------------

piece fn_and(evaluator& ev, const args_t& args)
{
    return test_result(std::all_of(args.begin(), args.end(), [&](const node& a) { return ev.evaluate(a).truth; }));
}

piece fn_or(evaluator& ev, const args_t& args)
{
    return test_result(std::any_of(args.begin(), args.end(), [&](const node& a) { return ev.evaluate(a).truth; }));
}

piece fn_not(evaluator& ev, const args_t& args)
{
    return test_result(!ev.evaluate(args[0]).truth);
}

piece fn_strcmp(evaluator& ev, const args_t& args)
{
    return test_result(ev.evaluate(args[0]).text == ev.evaluate(args[1]).text);
}

piece fn_stricmp(evaluator& ev, const args_t& args)
{
    return test_result(equal_ignoring_case(ev.evaluate(args[0]).text, ev.evaluate(args[1]).text));
}

piece fn_greater(evaluator& ev, const args_t& args)
{
    return test_result(number_of(ev, args[0]) > number_of(ev, args[1]));
}

piece fn_longer(evaluator& ev, const args_t& args)
{
    return test_result(char_count(ev.evaluate(args[0]).text) > char_count(ev.evaluate(args[1]).text));
}

// ---- text -------------------------------------------------------------------------------------

piece fn_len(evaluator& ev, const args_t& args)
{
    piece text = ev.evaluate(args[0]);
    return number_piece(static_cast<int64_t>(char_count(text.text)), text.truth);
}

std::size_t clamp_count(int64_t n)
{
    return n < 0 ? 0 : static_cast<std::size_t>(std::min<int64_t>(n, max_output_bytes));
}

piece fn_left(evaluator& ev, const args_t& args)
{
    piece text = ev.evaluate(args[0]);
    text.text.resize(offset_of_char(text.text, clamp_count(number_of(ev, args[1]))));
    return text;
}

piece fn_right(evaluator& ev, const args_t& args)
{
    piece text = ev.evaluate(args[0]);
    std::size_t keep = clamp_count(number_of(ev, args[1]));
    std::size_t count = char_count(text.text);
    if (keep < count)
        text.text.erase(0, offset_of_char(text.text, count - keep));
    return text;
}

enum class side { before, after };

piece pad(evaluator& ev, const args_t& args, side where)
{
    piece text = ev.evaluate(args[0]);
    int64_t width = number_of(ev, args[1]);
    std::string fill = " ";
    if (args.size() > 2) {
        std::string given = ev.evaluate(args[2]).text;
        if (!given.empty())
            fill = given.substr(0, char_size(given, 0));
    }
    // Compared before subtracting: a width near the 64-bit minimum would overflow the difference.
    int64_t length = static_cast<int64_t>(char_count(text.text));
    if (width <= length)
        return text;
    int64_t missing = width - length;
    piece result{{}, text.truth};
    if (where == side::after)
        ev.append(result.text, text.text);
    ev.append_repeated(result.text, fill, missing);
    if (where == side::before)
        ev.append(result.text, text.text);
    return result;
}

// $pad left-aligns (fills after the text); $pad_right right-aligns (fills before it).
piece fn_pad(evaluator& ev, const args_t& args)
{
    return pad(ev, args, side::after);
}
piece fn_pad_right(evaluator& ev, const args_t& args)
{
    return pad(ev, args, side::before);
}

// $num(n,len): the number with its digits zero-filled to len; a minus sign goes in front.
piece fn_num(evaluator& ev, const args_t& args)
{
    piece number = ev.evaluate(args[0]);
    int64_t value = to_number(number.text);
    int64_t width = number_of(ev, args[1]);
    std::uint64_t magnitude = value < 0 ? 0 - bits(value) : bits(value);
    std::string digits = std::to_string(magnitude);
    piece result{value < 0 ? "-" : "", number.truth};
    int64_t length = static_cast<int64_t>(digits.size());
    if (width > length)
        ev.append_repeated(result.text, "0", width - length);
    ev.append(result.text, digits);
    return result;
}

template <std::string (*Map)(std::string_view)> piece map_text(evaluator& ev, const args_t& args)
{
    piece text = ev.evaluate(args[0]);
    return {Map(text.text), text.truth};
}

piece fn_trim(evaluator& ev, const args_t& args)
{
    piece text = ev.evaluate(args[0]);
    return {std::string(trim_blanks(text.text)), text.truth};
}

// Replaces every occurrence, left to right without overlaps. The search is Knuth-Morris-Pratt, so
// a long text and a long pattern cost their lengths added, never multiplied.
std::string replace_all(evaluator& ev, std::string_view text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return std::string(text);
    std::vector<std::size_t> fallback(from.size(), 0);
    for (std::size_t i = 1, k = 0; i < from.size(); ++i) {
        while (k > 0 && from[i] != from[k])
            k = fallback[k - 1];
        if (from[i] == from[k])
            ++k;
        fallback[i] = k;
    }
    std::string out;
    std::size_t copied = 0;
    for (std::size_t i = 0, k = 0; i < text.size() && !ev.full(out); ++i) {
        while (k > 0 && text[i] != from[k])
            k = fallback[k - 1];
        if (text[i] == from[k])
            ++k;
        if (k == from.size()) {
            std::size_t start = i + 1 - from.size();
            ev.append(out, text.substr(copied, start - copied));
            ev.append(out, to);
            copied = i + 1;
            k = 0;
        }
    }
    ev.append(out, text.substr(copied));
    return out;
}

// $replace(s,a,b[,a2,b2...]): the pairs apply one after another. Each pair is a pass that reads the
// whole text and writes a new one, so each is charged both: a short script of many pairs over a
// long text would otherwise run on for minutes within every other bound.
piece fn_replace(evaluator& ev, const args_t& args)
{
    std::vector<piece> values = ev.evaluate_all(args);
    piece result = values[0];
    for (std::size_t i = 1; i + 1 < values.size() && !ev.ran_out_of_work(); i += 2) {
        ev.charge(result.text.size());
        result.text = replace_all(ev, result.text, values[i].text, values[i + 1].text);
        ev.charge(result.text.size());
    }
    return result;
}

piece fn_repeat(evaluator& ev, const args_t& args)
{
    piece text = ev.evaluate(args[0]);
    piece result{{}, text.truth};
    ev.append_repeated(result.text, text.text, number_of(ev, args[1]));
    return result;
}

// ---- numbers ----------------------------------------------------------------------------------

piece fn_add(evaluator& ev, const args_t& args)
{
    return fold_numbers(ev, args, [](int64_t a, int64_t b) { return wrap(bits(a) + bits(b)); });
}

piece fn_sub(evaluator& ev, const args_t& args)
{
    return fold_numbers(ev, args, [](int64_t a, int64_t b) { return wrap(bits(a) - bits(b)); });
}

piece fn_mul(evaluator& ev, const args_t& args)
{
    return fold_numbers(ev, args, [](int64_t a, int64_t b) { return wrap(bits(a) * bits(b)); });
}

// Division by zero leaves the dividend as it is; the one overflowing quotient wraps.
piece fn_div(evaluator& ev, const args_t& args)
{
    return fold_numbers(ev, args, [](int64_t a, int64_t b) {
        if (b == 0)
            return a;
        if (b == -1)
            return wrap(0 - bits(a));
        return a / b;
    });
}

piece fn_mod(evaluator& ev, const args_t& args)
{
    return fold_numbers(ev, args, [](int64_t a, int64_t b) {
        if (b == 0)
            return a;
        if (b == -1)
            return int64_t{0};
        return a % b;
    });
}

piece fn_min(evaluator& ev, const args_t& args)
{
    return fold_numbers(ev, args, [](int64_t a, int64_t b) { return std::min(a, b); });
}

piece fn_max(evaluator& ev, const args_t& args)
{
    return fold_numbers(ev, args, [](int64_t a, int64_t b) { return std::max(a, b); });
}

// ---- characters -------------------------------------------------------------------------------

// $char(n): the UTF-8 of code point n; nothing for 0, surrogates and values past Unicode.
piece fn_char(evaluator& ev, const args_t& args)
{
    int64_t cp = number_of(ev, args[0]);
    piece result;
    if (cp > 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF))
        append_utf8(result.text, static_cast<char32_t>(cp));
    return result;
}

piece fn_crlf(evaluator&, const args_t&)
{
    return {"\r\n", false};
}

piece fn_tab(evaluator& ev, const args_t& args)
{
    piece result;
    ev.append_repeated(result.text, "\t", args.empty() ? 1 : number_of(ev, args[0]));
    return result;
}

bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}
bool is_word_char(char c)
{
    auto b = static_cast<unsigned char>(c);
    return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || b >= 0x80;
}
bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// One word's share of an abbreviation: its first letter, or the whole number it starts with.
void abbreviate_word(std::string& out, std::string_view word)
{
    std::size_t at = 0;
    while (at < word.size() && !is_word_char(word[at]))
        ++at;
    if (at == word.size())
        return;
    if (is_ascii_digit(word[at])) {
        while (at < word.size() && is_ascii_digit(word[at]))
            out += word[at++];
        return;
    }
    out += word.substr(at, char_size(word, at));
}

// $abbr(s[,len]): "Bring Your Daughter to the Slaughter" gives "BYDttS"; with len, only texts
// longer than len characters are abbreviated.
piece fn_abbr(evaluator& ev, const args_t& args)
{
    piece text = ev.evaluate(args[0]);
    if (args.size() > 1 && static_cast<int64_t>(char_count(text.text)) <= number_of(ev, args[1]))
        return text;
    piece result{{}, text.truth};
    std::string_view rest = text.text;
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !is_blank(rest[end]))
            ++end;
        abbreviate_word(result.text, rest.substr(0, end));
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
    }
    return result;
}

// ---- paths ------------------------------------------------------------------------------------

// $directory(path[,n]): the name of the folder holding the file, or of the one n levels up.
piece fn_directory(evaluator& ev, const args_t& args)
{
    piece path = ev.evaluate(args[0]);
    int64_t level = args.size() > 1 ? number_of(ev, args[1]) : 1;
    return {std::string(directory_of(path.text, level)), path.truth};
}

piece fn_ext(evaluator& ev, const args_t& args)
{
    piece path = ev.evaluate(args[0]);
    return {std::string(extension_of(path.text)), path.truth};
}

// $filename(path): the file's name without folder and extension.
piece fn_filename(evaluator& ev, const args_t& args)
{
    piece path = ev.evaluate(args[0]);
    return {std::string(stem_of(path.text)), path.truth};
}

constexpr function_def functions[] = {
    {"if", 2, 3, fn_if},
    {"if2", 2, 2, fn_if2},
    {"if3", 2, any_count, fn_if3},
    {"ifequal", 4, 4, fn_ifequal},
    {"ifgreater", 4, 4, fn_ifgreater},
    {"iflonger", 4, 4, fn_iflonger},
    {"select", 2, any_count, fn_select},
    {"and", 1, any_count, fn_and},
    {"or", 1, any_count, fn_or},
    {"not", 1, 1, fn_not},
    {"strcmp", 2, 2, fn_strcmp},
    {"stricmp", 2, 2, fn_stricmp},
    {"greater", 2, 2, fn_greater},
    {"longer", 2, 2, fn_longer},
    {"len", 1, 1, fn_len},
    {"left", 2, 2, fn_left},
    {"right", 2, 2, fn_right},
    {"pad", 2, 3, fn_pad},
    {"pad_right", 2, 3, fn_pad_right},
    {"num", 2, 2, fn_num},
    {"upper", 1, 1, map_text<to_upper>},
    {"lower", 1, 1, map_text<to_lower>},
    {"caps", 1, 1, map_text<to_caps>},
    {"trim", 1, 1, fn_trim},
    {"replace", 3, any_count, fn_replace, true},
    {"repeat", 2, 2, fn_repeat},
    {"add", 1, any_count, fn_add},
    {"sub", 1, any_count, fn_sub},
    {"mul", 1, any_count, fn_mul},
    {"div", 1, any_count, fn_div},
    {"mod", 1, any_count, fn_mod},
    {"min", 1, any_count, fn_min},
    {"max", 1, any_count, fn_max},
    {"char", 1, 1, fn_char},
    {"crlf", 0, 0, fn_crlf},
    {"tab", 0, 1, fn_tab},
    {"abbr", 1, 2, fn_abbr},
    {"directory", 1, 2, fn_directory},
    {"ext", 1, 1, fn_ext},
    {"filename", 1, 1, fn_filename},
};

} // namespace

const function_def* find_function(std::string_view name)
{
    std::string wanted = to_lower(name);
    for (const function_def& def : functions)
        if (def.name == wanted)
            return &def;
    return nullptr;
}

} // namespace tessaphon_host::titleformat::detail

#include "titleformat/text_ops.h"

#include "titleformat/case_map.h"
#include "titleformat/utf8.h"

#include <limits>

namespace tessaphon_host::titleformat::detail {
namespace {

void append_mapped(std::string& out, std::string_view ch, case_kind kind)
{
    std::uint32_t cp = 0;
    if (!utf8_code_point(ch, cp)) {
        out += ch;
        return;
    }
    std::uint32_t mapped = map_code_point(cp, kind);
    if (mapped > 0x10FFFF || (mapped >= 0xD800 && mapped <= 0xDFFF))
        mapped = cp; // no system maps a letter there; never write one that is not a character
    append_utf8(out, static_cast<char32_t>(mapped));
}

std::string map_case(std::string_view text, case_kind kind)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t size = char_size(text, at);
        append_mapped(out, text.substr(at, size), kind);
        at += size;
    }
    return out;
}

// Where $caps starts a new word. The apostrophe is left out so "don't" stays one word.
bool separates_words(char c)
{
    switch (c) {
    case ' ':
    case '\t':
    case '\r':
    case '\n':
    case '(':
    case '[':
    case '{':
    case '"':
    case '/':
    case '-':
        return true;
    default:
        return false;
    }
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

} // namespace

std::size_t char_size(std::string_view text, std::size_t at)
{
    return utf8_char_size(text, at);
}

std::size_t char_count(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += char_size(text, at))
        ++count;
    return count;
}

std::size_t offset_of_char(std::string_view text, std::size_t n)
{
    std::size_t at = 0;
    for (; at < text.size() && n > 0; --n)
        at += char_size(text, at);
    return at;
}

std::size_t prefix_fitting(std::string_view text, std::size_t bytes)
{
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t next = at + char_size(text, at);
        if (next > bytes)
            break;
        at = next;
    }
    return at;
}

std::string to_upper(std::string_view text)
{
    return map_case(text, case_kind::upper);
}
std::string to_lower(std::string_view text)
{
    return map_case(text, case_kind::lower);
}

std::string to_caps(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool word_start = true;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t size = char_size(text, at);
        append_mapped(out, text.substr(at, size), word_start ? case_kind::title : case_kind::lower);
        word_start = size == 1 && separates_words(text[at]);
        at += size;
    }
    return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    return to_lower(a) == to_lower(b);
}

std::int64_t to_number(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    // Accumulate as a negative number, whose range includes the 64-bit minimum.
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        int digit = text[at] - '0';
        if (value < (lowest + digit) / 10) {
            value = lowest;
            continue;
        }
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    return value == lowest ? std::numeric_limits<std::int64_t>::max() : -value;
}

std::string_view trim_blanks(std::string_view text)
{
    std::size_t first = 0, last = text.size();
    while (first < last && is_blank(text[first]))
        ++first;
    while (last > first && is_blank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

std::string_view file_name_of(std::string_view path)
{
    std::size_t at = path.size();
    while (at > 0 && !is_separator(path[at - 1]))
        --at;
    return path.substr(at);
}

std::string_view extension_of(std::string_view path)
{
    std::string_view name = file_name_of(path);
    std::size_t dot = name.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

std::string_view stem_of(std::string_view path)
{
    std::string_view name = file_name_of(path);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return name;
    return name.substr(0, dot);
}

std::string_view directory_of(std::string_view path, std::int64_t level)
{
    if (level < 1)
        return {};
    std::string_view rest = path.substr(0, path.size() - file_name_of(path).size());
    while (!rest.empty()) {
        while (!rest.empty() && is_separator(rest.back())) // doubled separators name nothing
            rest.remove_suffix(1);
        std::string_view name = file_name_of(rest);
        if (name.empty())
            break;
        if (--level == 0)
            return name;
        rest.remove_suffix(name.size());
    }
    return {};
}

} // namespace tessaphon_host::titleformat::detail

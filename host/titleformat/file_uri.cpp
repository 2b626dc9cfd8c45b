#include "titleformat/file_uri.h"

namespace tessaphon_host::titleformat {
namespace {

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// A scheme is a letter followed by letters, digits, + - . and then a colon. One letter before the
// colon is a drive, not a scheme.
bool has_scheme(std::string_view path)
{
    std::size_t colon = path.find(':');
    if (colon == std::string_view::npos || colon < 2 || !is_letter(path[0]))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        char c = path[i];
        if (!is_letter(c) && !is_digit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

enum class part { path, host, relative_path };

// What a URI keeps as it is in each part: the unreserved characters and the sub-delimiters
// everywhere; ':' and '@' in a path; '/' in a path. A relative reference also encodes ':', so that
// its first segment can never read as a scheme.
bool kept(unsigned char c, part where)
{
    if (is_letter(static_cast<char>(c)) || is_digit(static_cast<char>(c)))
        return true;
    switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
        return true;
    case '@':
        return where != part::host;
    case ':':
        return where == part::path;
    case '/':
        return where != part::host;
    default:
        return false;
    }
}

void append_encoded(std::string& out, std::string_view text, part where)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c == '\\')
            c = '/';
        if (kept(c, where)) {
            out += static_cast<char>(c);
            continue;
        }
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 0x0F];
    }
}

bool starts_with(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i] == '\\' ? '/' : text[i];
        char p = prefix[i];
        if (is_letter(p) ? (c | 0x20) != (p | 0x20) : c != p)
            return false;
    }
    return true;
}

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

bool is_drive_path(std::string_view path)
{
    return path.size() >= 2 && is_letter(path[0]) && path[1] == ':' && (path.size() == 2 || is_separator(path[2]));
}

std::string unc_uri(std::string_view rest)
{
    std::size_t end = 0;
    while (end < rest.size() && !is_separator(rest[end]))
        ++end;
    std::string out = "file://";
    append_encoded(out, rest.substr(0, end), part::host);
    append_encoded(out, rest.substr(end), part::path);
    return out;
}

} // namespace

std::string file_uri(std::string_view path)
{
    if (path.empty() || has_scheme(path))
        return std::string(path);
    // Extended-length and device forms name the same files as the plain forms.
    if (starts_with(path, "//?/UNC/") || starts_with(path, "//./UNC/"))
        return unc_uri(path.substr(8));
    if (starts_with(path, "//?/") || starts_with(path, "//./"))
        path.remove_prefix(4);
    if (starts_with(path, "//"))
        return unc_uri(path.substr(2));
    std::string out;
    if (is_drive_path(path)) {
        out = "file:///";
        append_encoded(out, path, part::path);
    } else if (is_separator(path[0])) {
        out = "file://";
        append_encoded(out, path, part::path);
    } else {
        append_encoded(out, path, part::relative_path);
    }
    return out;
}

} // namespace tessaphon_host::titleformat

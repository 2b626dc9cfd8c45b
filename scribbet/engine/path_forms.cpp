#include "engine/path_forms.h"

#include <cstring>

#include "text/text_buffer.h"

namespace scribbet {

namespace {

// Whether two UTF-16 texts are the same, unit for unit.
bool same_units(const char16_t* a, const char16_t* b)
{
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The name in the ANSI code page, or false when the code page cannot hold it exactly: a character
// it lacks becomes the default character or a near form (a near form of a slash is a slash), and
// either would name another file than the one set.
bool ansi_form_of(const char* path, std::uint32_t length, mem_block& ansi_path)
{
    if (ansi_path.set_size(length + 1) == nullptr)
        return false;
    char* ansi = reinterpret_cast<char*>(ansi_path.data);
    bool out_of_memory = false;
    utf8_run_to_ansi(path, length, ansi, &out_of_memory);
    if (out_of_memory)
        return false;
    wide_copy wanted = wide_copy_of_utf8_run(path, length);
    wide_copy back = wide_copy_of_ansi(ansi, no_limit);
    return wanted.allocated() && back.allocated() && same_units(wanted.get(), back.get());
}

// The names the system reserves for devices. A file of one of these names is the device, in any
// folder, in any case, with any extension and whatever blanks or dots end it; the output file is
// never a device (a serial port holds the writer for as long as the system polls it, a console
// takes the text as typed input).
const char* const device_names[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
// COM and LPT take one digit, 0 to 9, or one of the superscript digits of ISO 8859-1 (U+00B9,
// U+00B2, U+00B3), which the system counts as digits too.
const char* const numbered_devices[] = {"COM", "LPT"};
const char* const superscript_digits[] = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

char upper_ascii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

bool same_letters_nocase(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (upper_ascii(a[i]) != b[i])
            return false;
    return true;
}

bool is_device_stem(const char* stem, std::size_t length)
{
    for (const char* device : device_names)
        if (std::strlen(device) == length && same_letters_nocase(stem, device, length))
            return true;
    for (const char* device : numbered_devices) {
        if (length < 4 || !same_letters_nocase(stem, device, 3))
            continue;
        if (length == 4 && stem[3] >= '0' && stem[3] <= '9')
            return true;
        for (const char* digit : superscript_digits)
            if (length == 5 && std::memcmp(stem + 3, digit, 2) == 0)
                return true;
    }
    return false;
}

// The last part of a path as the system reads it for a device: up to its extension (or a stream),
// without the blanks before it. Blanks and dots at the end go with the extension.
bool last_part_is_a_device(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != 0; ++p)
        if (is_separator(*p))
            name = p + 1;
    if (name == path && name[0] != 0 && name[1] == ':')
        name += 2;
    std::size_t stem = 0;
    while (name[stem] != 0 && name[stem] != '.' && name[stem] != ':')
        ++stem;
    while (stem > 0 && name[stem - 1] == ' ')
        --stem;
    return is_device_stem(name, stem);
}

// After "\\?\", "\\.\" or "\??\" the system looks the first part of the path up among the
// objects it knows: a drive, "UNC" or a volume leads on to a file system, where every name is a
// file's (the reserved names too); anything else (GLOBALROOT, pipe, COM1, PhysicalDrive0, ...) is
// a device, as is the volume itself with nothing after it.
bool leads_to_a_file_system(const char* rest, bool backslash_only)
{
    auto separator = [backslash_only](char c) { return backslash_only ? c == '\\' : is_separator(c); };
    std::size_t first = 0;
    while (rest[first] != 0 && !separator(rest[first]))
        ++first;
    if (rest[first] == 0 || rest[first + 1] == 0)
        return false;
    if (first == 2 && rest[1] == ':' && upper_ascii(rest[0]) >= 'A' && upper_ascii(rest[0]) <= 'Z')
        return true;
    if (first == 3 && same_letters_nocase(rest, "UNC", 3))
        return true;
    if (first > 8 && same_letters_nocase(rest, "VOLUME{", 7) && rest[first - 1] == '}')
        return true;
    const std::size_t volume = sizeof "HARDDISKVOLUME" - 1;
    if (first > volume && same_letters_nocase(rest, "HARDDISKVOLUME", volume)) {
        for (std::size_t i = volume; i < first; ++i)
            if (rest[i] < '0' || rest[i] > '9')
                return false;
        return true;
    }
    return false;
}

// A part of dots and blanks alone, with a dot in it: "." and ".." climb out of the part before
// them where the system resolves the path, and the rest are no file's name (the system drops the
// dots and blanks that end a part, leaving "." or ".." or nothing).
bool is_dot_part(const char* part, std::size_t length)
{
    bool dot = false;
    for (std::size_t i = 0; i < length; ++i) {
        if (part[i] != '.' && part[i] != ' ')
            return false;
        dot = dot || part[i] == '.';
    }
    return dot;
}

// Whether any part of `rest` is a dot part, with either slash separating (where one of them is
// taken literally the name is no file's either).
bool has_dot_part(const char* rest)
{
    const char* part = rest;
    for (const char* p = rest;; ++p) {
        if (*p != 0 && !is_separator(*p))
            continue;
        if (is_dot_part(part, static_cast<std::size_t>(p - part)))
            return true;
        if (*p == 0)
            return false;
        part = p + 1;
    }
}

// A server path's share, after the server's name: "pipe" is every server's named pipes (the
// server's own too, as "localhost" or its address), not a folder; a server or share of dots
// would climb where the system resolves it. `server` is what follows "\\" or "UNC\".
bool share_leads_to_pipes(const char* server)
{
    const char* end = server;
    while (*end != 0 && !is_separator(*end))
        ++end;
    if (is_dot_part(server, static_cast<std::size_t>(end - server)))
        return true;
    if (*end == 0)
        return false;
    const char* share = end + 1;
    std::size_t length = 0;
    while (share[length] != 0 && !is_separator(share[length]))
        ++length;
    if (is_dot_part(share, length))
        return true;
    // The system drops the dots and blanks that end a part.
    while (length > 0 && (share[length - 1] == '.' || share[length - 1] == ' '))
        --length;
    return length == 4 && same_letters_nocase(share, "PIPE", 4);
}

// After a namespace prefix: a dot part anywhere, a server's pipes, or a first part that leads to
// no file system.
bool namespace_path_names_a_device(const char* rest, bool backslash_only)
{
    if (has_dot_part(rest))
        return true;
    if (same_letters_nocase(rest, "UNC", 3) && (backslash_only ? rest[3] == '\\' : is_separator(rest[3])) &&
        share_leads_to_pipes(rest + 4))
        return true;
    return !leads_to_a_file_system(rest, backslash_only);
}

// Whether the path names a device rather than a file the system would make.
bool names_a_device(const char* path)
{
    // "\\?\" as it stands and "\??\" go to the object manager unparsed, so only backslashes
    // separate; "\\.\" and the forms with forward slashes are parsed first, where both do.
    if (std::strncmp(path, "\\\\?\\", 4) == 0 || std::strncmp(path,
                                                              "\\?"
                                                              "?\\",
                                                              4) == 0)
        return namespace_path_names_a_device(path + 4, true);
    if (is_separator(path[0]) && is_separator(path[1]) && (path[2] == '.' || path[2] == '?') &&
        (path[3] == 0 || is_separator(path[3])))
        return path[3] == 0 || namespace_path_names_a_device(path + 4, false);
    if (is_separator(path[0]) && is_separator(path[1]) && share_leads_to_pipes(path + 2))
        return true;
    return last_part_is_a_device(path);
}

} // namespace

system_name::system_name(const char* path, bool unicode) : system_name(path, bounded_length(path, no_limit), unicode) {}

system_name::system_name(const char* path, std::uint32_t length, bool unicode) : unicode_(unicode)
{
    if (unicode_) {
        wide_.emplace(wide_copy_of_utf8_run(path, length));
        usable_ = wide_->allocated();
    } else {
        usable_ = ansi_form_of(path, length, ansi_);
    }
}

bool output_names::hold(const char* path, std::uint32_t length)
{
    if (held_ && path_.length() == length && std::memcmp(path_.get_text(), path, length) == 0)
        return !refused_;
    path_.set(path, length);
    wide_.reset();
    ansi_.reset();
    rename_form_ = platform::rename_form::posix_first;
    // A copy cut short by memory that ran out would be checked in place of the path itself.
    held_ = path_.length() == length;
    refused_ = !held_ || refused_path(path_.get_text());
    return !refused_;
}

const system_name& output_names::form(bool unicode)
{
    std::optional<system_name>& made = unicode ? wide_ : ansi_;
    if (!made || !made->usable())
        made.emplace(path_.get_text(), path_.length(), unicode);
    return *made;
}

// A name cut short by a bad sequence would open another file (a folder's name, or a prefix of a
// file's), so it is refused as a whole, as are the devices.
bool refused_path(const char* path)
{
    return !utf8_converts_whole(path) || names_a_device(path);
}

} // namespace scribbet

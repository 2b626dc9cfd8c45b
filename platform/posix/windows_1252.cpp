// Windows-1252 as the ANSI code page, as a Western Windows has it, and the UTF-8 names the posix
// file system takes in place of the system's UTF-16 ones.
#include "platform.h"
#include "posix/stand_in.h"

#include <cwctype>
#include <vector>

namespace {

// Windows-1252 0x80..0x9F; the undefined five map to themselves as Windows does (U+0081 ...).
const char16_t cp1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t cp1252_to_unit(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return cp1252_high[byte - 0x80];
    return byte;
}

// Characters the code page lacks become "?", as the system's default character. A table of every
// unit, made on first use, as the system's own conversion tables are.
const char* cp1252_of_units()
{
    static const std::vector<char> table = [] {
        std::vector<char> t(0x10000, '?');
        for (std::uint32_t u = 0; u < 0x80; ++u)
            t[u] = static_cast<char>(u);
        for (std::uint32_t u = 0xA0; u <= 0xFF; ++u)
            t[u] = static_cast<char>(u);
        for (int i = 0; i < 32; ++i)
            t[cp1252_high[i]] = static_cast<char>(0x80 + i);
        return t;
    }();
    return table.data();
}

} // namespace

namespace posix_stand_in {

std::string utf16_to_utf8(const char16_t* text)
{
    std::string out;
    for (const char16_t* p = text; *p != 0; ++p) {
        std::uint32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string utf8_to_utf16(const char* text)
{
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        std::uint32_t c = *p;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        bool whole = c < 0x80 || (c >= 0xC0 && c < 0xF8);
        for (int i = 1; whole && i <= more; ++i)
            whole = (p[i] & 0xC0) == 0x80;
        if (!whole) {
            out += static_cast<char16_t>(*p++);
            continue;
        }
        c &= more == 0 ? 0x7F : 0x3F >> more;
        for (int i = 1; i <= more; ++i)
            c = (c << 6) | (p[i] & 0x3F);
        p += more + 1;
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string name_of_ansi(const char* path)
{
    std::u16string wide;
    for (const char* p = path; *p != 0; ++p)
        wide += cp1252_to_unit(static_cast<unsigned char>(*p));
    return utf16_to_utf8(wide.c_str());
}

} // namespace posix_stand_in

namespace platform {

int ansi_to_wide(const char* source, int source_bytes, char16_t* destination, int room_units)
{
    if (source == nullptr || source_bytes < 0 || room_units < source_bytes || (source_bytes > 0 && !destination))
        return 0;
    for (int i = 0; i < source_bytes; ++i)
        destination[i] = cp1252_to_unit(static_cast<unsigned char>(source[i]));
    return source_bytes;
}

int wide_to_ansi(const char16_t* source, int source_units, char* destination, int room_bytes)
{
    if (source == nullptr || source_units < 0 || (source_units > 0 && !destination))
        return 0;
    const char* table = cp1252_of_units();
    if (room_bytes < 0)
        return 0;
    // Never more bytes than units: with that much room the check below never fires.
    const int room = room_bytes >= source_units ? source_units : room_bytes;
    int written = 0;
    for (int i = 0; i < source_units; ++i) {
        char16_t unit = source[i];
        // A surrogate pair is one character the code page lacks: one default character.
        if ((unit & 0xFC00) == 0xD800 && i + 1 < source_units && (source[i + 1] & 0xFC00) == 0xDC00)
            ++i;
        if (written == room)
            return 0; // as the system: insufficient buffer
        destination[written++] = table[unit];
    }
    return written;
}

std::uint32_t to_lower_wide(std::uint32_t code_point)
{
    return static_cast<std::uint16_t>(std::towlower(static_cast<wint_t>(static_cast<std::uint16_t>(code_point))));
}

} // namespace platform

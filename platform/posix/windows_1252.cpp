// Windows-1252 as the ANSI code page, as a Western Windows has it, and the UTF-8 names the posix
// file system takes in place of the system's UTF-16 ones.
#include "codec/utf8.h"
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

// Through the component's codec, as Windows keeps a name's units: a pair is one character, a lone
// surrogate half is written as the three bytes of its value.
std::string utf16_to_utf8(const char16_t* text)
{
    std::string out;
    for (const char16_t* p = text; *p != 0; ++p) {
        std::uint32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        char bytes[6];
        out.append(bytes, scribbet::utf8_encode(c, bytes));
    }
    return out;
}

// A name the file system gives may hold any bytes: each sequence that the codec reads and UTF-16
// can carry becomes its units, any other byte a unit of its own value, so no name is lost.
std::u16string utf8_to_utf16(const char* text)
{
    std::u16string out;
    while (*text != 0) {
        std::uint32_t c = 0;
        std::uint32_t n = scribbet::utf8_decode(text, &c, 6);
        char16_t units[2];
        std::uint32_t k = n == 0 ? 0 : scribbet::utf16_encode(c, units);
        if (k == 0) {
            out += static_cast<char16_t>(static_cast<unsigned char>(*text++));
            continue;
        }
        out.append(units, k);
        text += n;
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

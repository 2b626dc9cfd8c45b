#include "reference_utf8.h"

namespace reference {

namespace {

bool is_continuation(std::uint8_t b)
{
    return b >= 0x80 && b <= 0xBF;
}

// Length announced by a lead byte, 0 when the byte cannot start a sequence.
std::size_t announced_length(std::uint8_t lead)
{
    if (lead < 0x80)
        return 1;
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    if (lead < 0xFE)
        return 6;
    return 0;
}

std::size_t shortest_length(std::uint32_t v)
{
    if (v < 0x80)
        return 1;
    if (v < 0x800)
        return 2;
    if (v < 0x10000)
        return 3;
    if (v < 0x200000)
        return 4;
    if (v < 0x4000000)
        return 5;
    return 6;
}

} // namespace

sequence decode(const std::uint8_t* text, std::size_t available)
{
    sequence s;
    if (available == 0 || text[0] == 0)
        return s;
    std::size_t n = announced_length(text[0]);
    if (n == 0 || n > available)
        return s;
    // The payload bits of the lead: 7 for ASCII, then 5, 4, 3, 2, 1.
    static const std::uint8_t payload_bits[7] = {0, 7, 5, 4, 3, 2, 1};
    std::uint32_t v = text[0] & ((1u << payload_bits[n]) - 1);
    for (std::size_t k = 1; k < n; ++k) {
        if (!is_continuation(text[k]))
            return s;
        v = (v << 6) | (text[k] & 0x3Fu);
    }
    s.length = n;
    s.code_point = v;
    s.status = shortest_length(v) == n ? verdict::valid : verdict::overlong;
    return s;
}

std::u16string utf16_of(std::uint32_t c)
{
    if (c == 0 || c > 0x10FFFF)
        return {};
    if (c < 0x10000)
        return std::u16string(1, static_cast<char16_t>(c));
    c -= 0x10000;
    return {static_cast<char16_t>(0xD800 | (c >> 10)), static_cast<char16_t>(0xDC00 | (c & 0x3FF))};
}

int cp1252_byte_of(std::uint32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    // Bytes 80 to 9F, in order; 0 where the code page defines nothing.
    static const std::uint16_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
    };
    for (int i = 0; i < 32; ++i)
        if (high[i] != 0 && high[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace reference

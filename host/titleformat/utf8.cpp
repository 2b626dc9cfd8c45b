#include "titleformat/utf8.h"

namespace tessaphon_host {

void append_utf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf8_of_utf16le(std::string_view bytes)
{
    std::string out;
    std::size_t i = 0;
    auto unit = [&](std::size_t at) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                     (static_cast<unsigned char>(bytes[at + 1]) << 8));
    };
    for (; i + 1 < bytes.size(); i += 2) {
        char16_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        append_utf8(out, (u >= 0xD800 && u < 0xE000) ? U'\uFFFD' : char32_t(u));
    }
    if (i < bytes.size())
        append_utf8(out, U'\uFFFD'); // an odd last byte
    return out;
}

namespace {

bool is_continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Second-byte range allowed after each lead byte, which rules out overlong forms and surrogates.
struct lead_rule {
    unsigned char first_lead, last_lead;
    std::size_t size;
    unsigned char second_min, second_max;
};
constexpr lead_rule lead_rules[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

} // namespace

std::size_t utf8_char_size(std::string_view text, std::size_t at)
{
    auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return 1;
    for (const lead_rule& rule : lead_rules) {
        if (lead < rule.first_lead || lead > rule.last_lead)
            continue;
        if (text.size() - at < rule.size)
            return 1;
        auto second = static_cast<unsigned char>(text[at + 1]);
        if (second < rule.second_min || second > rule.second_max)
            return 1;
        for (std::size_t i = 2; i < rule.size; ++i)
            if (!is_continuation(static_cast<unsigned char>(text[at + i])))
                return 1;
        return rule.size;
    }
    return 1;
}

bool utf8_code_point(std::string_view ch, std::uint32_t& cp)
{
    auto lead = static_cast<unsigned char>(ch[0]);
    if (ch.size() == 1) {
        cp = lead;
        return lead < 0x80;
    }
    static constexpr unsigned char lead_bits[] = {0, 0, 0x1F, 0x0F, 0x07};
    cp = lead & lead_bits[ch.size()];
    for (std::size_t i = 1; i < ch.size(); ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(ch[i]) & 0x3F);
    return true;
}

} // namespace tessaphon_host

#include "codec/utf8.h"

namespace scribbet {

namespace {

// Entry i describes a sequence of i + 1 bytes: lead AND mask[i] == pattern[i].
const std::uint8_t lead_mask[6] = {0x80, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};
const std::uint8_t lead_pattern[6] = {0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

// Smallest code point each sequence length may carry; anything below is an overlong form.
const std::uint32_t shortest_form[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};

} // namespace

std::uint32_t utf8_decode(const char* source, std::uint32_t* code_point, std::uint32_t limit)
{
    if (code_point != nullptr)
        *code_point = 0;
    if (limit == 0 || source == nullptr)
        return 0;
    if (limit > 6)
        limit = 6;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(source);
    std::uint8_t lead = bytes[0];
    if (lead < 0x80) {
        if (code_point != nullptr)
            *code_point = lead;
        return lead == 0 ? 0 : 1;
    }
    std::uint32_t n = 0;
    for (std::uint32_t i = 1; i < limit; ++i) {
        if ((lead & lead_mask[i]) == lead_pattern[i]) {
            n = i + 1;
            break;
        }
    }
    if (n == 0)
        return 0;
    std::uint32_t value = lead & (0xFFu >> (n + 1));
    // A zero byte fails the continuation test, so nothing past the end of the text is read.
    for (std::uint32_t k = 1; k < n; ++k) {
        std::uint8_t next = bytes[k];
        if ((next & 0xC0) != 0x80)
            return 0;
        value = value * 64 + (next & 0x3F);
    }
    if (value < shortest_form[n])
        return 0;
    if (code_point != nullptr)
        *code_point = value;
    return n;
}

std::uint32_t utf8_encode(std::uint32_t code_point, char* out)
{
    std::uint32_t n;
    std::uint8_t marker;
    if (code_point < 0x80) {
        if (out != nullptr)
            out[0] = static_cast<char>(code_point);
        return 1;
    } else if (code_point < 0x800) {
        n = 2, marker = 0xC0;
    } else if (code_point < 0x10000) {
        n = 3, marker = 0xE0;
    } else if (code_point < 0x200000) {
        n = 4, marker = 0xF0;
    } else if (code_point < 0x4000000) {
        n = 5, marker = 0xF8;
    } else if (code_point <= 0x7FFFFFFF) {
        n = 6, marker = 0xFC;
    } else {
        return 0;
    }
    if (out != nullptr) {
        for (std::uint32_t k = n - 1; k > 0; --k) {
            out[k] = static_cast<char>(0x80 | (code_point & 0x3F));
            code_point >>= 6;
        }
        out[0] = static_cast<char>(marker | code_point);
    }
    return n;
}

std::uint32_t utf16_encode(std::uint32_t code_point, char16_t* out)
{
    if (code_point == 0 || code_point > 0x10FFFF)
        return 0;
    if (code_point < 0x10000) {
        if (out != nullptr)
            out[0] = static_cast<char16_t>(code_point);
        return 1;
    }
    std::uint32_t v = code_point - 0x10000;
    if (out != nullptr) {
        out[0] = static_cast<char16_t>(0xD800 + (v >> 10));
        out[1] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    }
    return 2;
}

} // namespace scribbet

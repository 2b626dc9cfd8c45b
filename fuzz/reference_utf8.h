#pragma once
// An independent UTF-8 reader for checking the component's conversions: written from the rules of
// the encoding (RFC 2279 forms of 1 to 6 bytes, up to 0x7FFFFFFF), not from the component's tables.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace reference {

enum class verdict {
    valid,    // a shortest-form sequence
    overlong, // well formed, but longer than its value needs (the component may take or refuse it)
    invalid,  // a stray continuation, a bad lead, a break in the sequence, a zero or the limit
};

struct sequence {
    verdict status = verdict::invalid;
    std::size_t length = 0; // bytes of the sequence when well formed
    std::uint32_t code_point = 0;
};

// One sequence at text[0], reading no more than `available` bytes.
sequence decode(const std::uint8_t* text, std::size_t available);

// The UTF-16 units of a code point, empty for 0 and anything above U+10FFFF.
std::u16string utf16_of(std::uint32_t code_point);

// The Windows-1252 byte of a character the code page holds exactly, or -1. The five bytes that code
// page leaves undefined are reported as -1 too: systems disagree about them.
int cp1252_byte_of(std::uint32_t code_point);

} // namespace reference

#pragma once
// The component's one UTF-8 codec: one sequence decoded or encoded at a time, UTF-8 of one to six
// bytes (code points up to 0x7FFFFFFF) and UTF-16 units. The conversions of text/ build on it, and
// so does the posix stand-in for the system, which turns the system's UTF-16 names into the file
// system's UTF-8 ones; it sits below both, depends on nothing and holds nothing but these three.
#include <cstdint>

namespace scribbet {

// The length of the sequence at `source` (1 to 6), at most `limit` bytes read; 0 for the end of
// the text, an invalid, overlong or cut sequence, with the code point (when asked for) 0.
std::uint32_t utf8_decode(const char* source, std::uint32_t* code_point, std::uint32_t limit);
// Bytes of the UTF-8 form (1 to 6), written to `out` when given; 0 above 0x7FFFFFFF.
std::uint32_t utf8_encode(std::uint32_t code_point, char* out);
// Units of the UTF-16 form (1 or 2) into `out` when given; 0 for 0 and above U+10FFFF.
std::uint32_t utf16_encode(std::uint32_t code_point, char16_t* out);

} // namespace scribbet

#pragma once
// The host's one UTF-8 codec: the formatter's $char, its case mapping and text functions, the
// session runner's decoding of the output file, the reading of a playlist kept in UTF-16 and the
// benchmarks' references all read and write code points through it. Strict UTF-8: no overlong forms, no surrogates,
// nothing past U+10FFFF.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaphon_host {

// Appends the UTF-8 of a code point up to U+10FFFF; the caller keeps surrogates and larger values
// out.
void append_utf8(std::string& out, char32_t cp);

// UTF-16LE bytes as UTF-8: a pair of surrogates is one code point; an unpaired one, and an odd last
// byte, become U+FFFD, so a damaged text still shows.
std::string utf8_of_utf16le(std::string_view bytes);
// Length in bytes of the character starting at `at` (1 for an invalid or truncated sequence, whose
// first byte then stands alone).
std::size_t utf8_char_size(std::string_view text, std::size_t at);
// The code point of one whole character as utf8_char_size measured it; false for a lone byte
// beyond ASCII, which has none (`cp` is then that byte).
bool utf8_code_point(std::string_view ch, std::uint32_t& cp);

} // namespace tessaphon_host

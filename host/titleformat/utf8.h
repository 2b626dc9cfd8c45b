#pragma once
// The host's one UTF-8 encoder: the formatter's $char, the session runner's decoding of the
// output file and the reading of a playlist kept in UTF-16 all write code points through it.
#include <string>
#include <string_view>

namespace tessaphon_host {

// Appends the UTF-8 of a code point up to U+10FFFF; the caller keeps surrogates and larger values
// out.
void append_utf8(std::string& out, char32_t cp);

// UTF-16LE bytes as UTF-8: a pair of surrogates is one code point; an unpaired one, and an odd last
// byte, become U+FFFD, so a damaged text still shows.
std::string utf8_of_utf16le(std::string_view bytes);

} // namespace tessaphon_host

#pragma once
// The host's one UTF-8 encoder: the formatter's $char and the session runner's decoding of the
// output file both write code points through it.
#include <string>

namespace tessaphon_host {

// Appends the UTF-8 of a code point up to U+10FFFF; the caller keeps surrogates and larger values
// out.
void append_utf8(std::string& out, char32_t cp);

} // namespace tessaphon_host

#pragma once
// The component's small printf-like formatter: %s %i %d %u %x %X %c with "+", "0" fill and width.
// Each conversion takes exactly one 32-bit argument (a pointer for %s on 32-bit Windows).
#include <cstdint>
#include <initializer_list>

#include "text/text_buffer.h"

namespace scribbet {

// One argument of a conversion. Built implicitly from the values the callers pass.
struct format_arg {
    format_arg(std::int32_t v) : bits(static_cast<std::uint32_t>(v)) {}
    format_arg(std::uint32_t v) : bits(v) {}
    format_arg(const char* t) : text(t) {}
    std::uint32_t bits = 0;
    const char* text = nullptr;
};

// Fills `target` (emptied first, growing in pow2_fit steps) from the format. Arguments are taken in
// order, one per conversion; a conversion without an argument left reads as 0 / "".
text_buffer& format_message(text_buffer& target, const char* format, std::initializer_list<format_arg> args);

// Appends the UTF-8 form of the code point; nothing for a value above 0x7FFFFFFF.
void append_code_point(tessaphon::text_buffer& out, std::uint32_t code_point);
// Appends the value in the radix (radix 10: signed; others: the 64-bit pattern, unsigned).
void append_integer(tessaphon::text_buffer& out, std::int64_t value, int radix);

} // namespace scribbet

#pragma once
// UTF-8 converted 16 bytes at a time, for text beyond ASCII: each window of 16 bytes is taken in
// one go while it holds only whole one-, two- and three-byte forms that the one-at-a-time
// conversion in conversions.cpp would convert the same way. A window it cannot take ends the run,
// and that conversion goes on from there with its next sequence; a window of ASCII alone ends the
// run too, since the ASCII loop is faster still. Each processor form is compiled in a file of its
// own with that form's instructions allowed; conversions.cpp picks one by what the processor has.
#include <cstdint>

namespace scribbet::utf8_windows {

struct run {
    std::uint32_t read;    // bytes taken from the source
    std::uint32_t written; // units (or bytes) put into the destination
};

// The *_two_byte forms take windows of ASCII and two-byte forms only, the usual accented text,
// and end at a window of ASCII alone; the others take blocks dense with forms of two and three bytes.
// `length` bytes without a zero among them; the destination has room for one unit (byte) per byte
// of the source. What a run writes past `written` is overwritten by what follows.
using to_utf16_form = run (*)(const std::uint8_t* bytes, std::uint32_t length, char16_t* destination);
// For a single-byte ANSI code page: each unit through `of_unit` (what the system makes of it), ASCII
// as it is. Surrogate halves are left to the caller, which pairs them.
using to_ansi_form = run (*)(const std::uint8_t* bytes, std::uint32_t length, char* destination, const char* of_unit);

#if defined(__i386__) || defined(__x86_64__)
namespace ssse3 {
run to_utf16(const std::uint8_t* bytes, std::uint32_t length, char16_t* destination);
run to_ansi(const std::uint8_t* bytes, std::uint32_t length, char* destination, const char* of_unit);
run to_utf16_two_byte(const std::uint8_t* bytes, std::uint32_t length, char16_t* destination);
run to_ansi_two_byte(const std::uint8_t* bytes, std::uint32_t length, char* destination, const char* of_unit);
} // namespace ssse3
namespace avx2 {
run to_utf16(const std::uint8_t* bytes, std::uint32_t length, char16_t* destination);
run to_ansi(const std::uint8_t* bytes, std::uint32_t length, char* destination, const char* of_unit);
run to_utf16_two_byte(const std::uint8_t* bytes, std::uint32_t length, char16_t* destination);
run to_ansi_two_byte(const std::uint8_t* bytes, std::uint32_t length, char* destination, const char* of_unit);
} // namespace avx2
#endif

} // namespace scribbet::utf8_windows

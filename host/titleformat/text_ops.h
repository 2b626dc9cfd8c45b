#pragma once
// Text helpers of the title formatter: UTF-8 walking, case mapping, numbers and path pieces.
// Scripts and field values are UTF-8 but may hold stray bytes; every helper here steps over an
// invalid byte as one character of its own, so nothing ever splits or loses a valid sequence.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaphon_host::titleformat::detail {

// Length in bytes of the character starting at `at` (1 for an invalid or truncated sequence).
std::size_t char_size(std::string_view text, std::size_t at);
std::size_t char_count(std::string_view text);
// Byte offset of the character number `n` (clamped to the end).
std::size_t offset_of_char(std::string_view text, std::size_t n);
// Longest prefix of at most `bytes` bytes that ends on a character boundary.
std::size_t prefix_fitting(std::string_view text, std::size_t bytes);

// Unicode's simple case mappings, character by character (so "ß" stays, the length in characters
// never changes); $caps gives a word's first letter its title case and lowers the rest.
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);
std::string to_caps(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);

// The leading integer of a text (after blanks, with an optional sign), 0 when there is none.
// Values past the 64-bit range saturate rather than wrap.
std::int64_t to_number(std::string_view text);

std::string_view trim_blanks(std::string_view text);

// Path pieces; both separators count, since tracks come from Windows paths and URLs alike.
std::string_view file_name_of(std::string_view path); // last component, with extension
std::string_view extension_of(std::string_view path); // without the dot; "" if none
std::string_view stem_of(std::string_view path);      // last component without extension
std::string_view directory_of(std::string_view path, std::int64_t level);

} // namespace tessaphon_host::titleformat::detail

#pragma once
// UTF-8 (1-6 byte sequences, up to 0x7FFFFFFF), UTF-16LE and the ANSI code page. Every string
// conversion stops at the source's zero or the limit (in source units, all ones = none), always
// terminates its destination and returns the units written without the terminator.
#include <cstdint>

#include "codec/utf8.h"

namespace scribbet {

// Destination room: one unit per source byte plus one.
std::uint32_t utf8_to_utf16(const char* source, char16_t* destination, std::uint32_t limit);
// The same for a text whose length is known: exactly `length` bytes, none of them zero.
std::uint32_t utf8_run_to_utf16(const char* source, std::uint32_t length, char16_t* destination);
std::uint32_t ansi_to_utf16(const char* source, char16_t* destination, std::uint32_t limit);
// Destination room: the UTF-8 length of the text plus one bytes; `room` is what the caller has.
std::uint32_t utf16_to_ansi(const char16_t* source, char* destination, std::uint32_t limit, std::uint32_t room);
// `out_of_memory`, when given, is set when the UTF-16 step of a long text found no memory; the
// destination is then empty.
std::uint32_t utf8_to_ansi(const char* source, char* destination, std::uint32_t limit, bool* out_of_memory = nullptr);
// The same for exactly `length` bytes, none of them zero; room for length + 1 bytes.
std::uint32_t utf8_run_to_ansi(const char* source, std::uint32_t length, char* destination,
                               bool* out_of_memory = nullptr);
// True when every sequence of the text up to its zero decodes to a code point UTF-16 can carry, so
// that a conversion goes through to the end instead of stopping part-way.
bool utf8_converts_whole(const char* text);

// How text beyond ASCII is converted to UTF-16 and through a single-byte ANSI table: 16 bytes at a
// time with the processor's SSSE3 or AVX2 instructions, or one sequence at a time. Every form gives
// the same result; the best one the processor has is used unless a test asks for another.
enum class conversion_form { one_at_a_time, ssse3, avx2 };
conversion_form best_conversion_form();
conversion_form current_conversion_form();
// False, and nothing changed, when the processor lacks the form.
bool use_conversion_form(conversion_form form);

// -1, 0 or 1; ASCII folded directly, other code points through the runtime's towlower.
int utf8_compare_nocase(const char* a, const char* b);

// A heap copy of a text as UTF-16, for the file system. Empty (not null) when allocation fails.
class wide_copy {
public:
    // No copy yet: reads as the empty text.
    wide_copy() = default;
    wide_copy(const wide_copy&) = delete;
    wide_copy& operator=(const wide_copy&) = delete;
    ~wide_copy();
    const char16_t* get() const { return units_ ? units_ : u""; }
    bool allocated() const { return units_ != nullptr; }
    // Units in the copy, without the terminator.
    std::uint32_t size() const { return units_ ? count_ : 0; }
    friend wide_copy wide_copy_of_utf8_run(const char* text, std::uint32_t length);
    friend wide_copy wide_copy_of_ansi(const char* text, std::uint32_t limit);
    wide_copy(wide_copy&& other) noexcept : units_(other.units_), count_(other.count_) { other.units_ = nullptr; }
    wide_copy& operator=(wide_copy&& other) noexcept;

private:
    // A copy of the first `n` bytes of `text` (measured by the caller) through `convert`.
    using converter = std::uint32_t (*)(const char* source, char16_t* destination, std::uint32_t n);
    wide_copy(const char* text, std::uint32_t n, converter convert);
    char16_t* units_ = nullptr;
    std::uint32_t count_ = 0;
};

wide_copy wide_copy_of_utf8(const char* text, std::uint32_t limit);
// Of exactly `length` bytes, none of them zero (a text buffer's text and its length).
wide_copy wide_copy_of_utf8_run(const char* text, std::uint32_t length);
wide_copy wide_copy_of_ansi(const char* text, std::uint32_t limit);

} // namespace scribbet

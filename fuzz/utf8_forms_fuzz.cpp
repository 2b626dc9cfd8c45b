// The 16-byte forms of the UTF-8 conversions against the one-sequence-at-a-time form, on arbitrary
// bytes: to UTF-16 and through the ANSI table, every form the processor has, the text placed at
// each of 16 alignments in a heap block of exactly its size, the destinations exactly the room
// callers give. The text is the input up to its first zero, and the same three times over, so that
// short inputs reach the 64-byte blocks too.
//
// Input: byte 0 picks the alignment (low four bits), the rest is the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "text/conversions.h"

namespace {

using scribbet::conversion_form;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "mismatch: %s\n", what);
    std::abort();
}

struct converted {
    std::u16string units;
    std::string ansi;
};

converted convert(const std::string& text, std::size_t shift)
{
    auto length = static_cast<std::uint32_t>(text.size());
    auto* block = static_cast<char*>(std::malloc(shift + text.size() + 1));
    std::memcpy(block + shift, text.data(), text.size());
    auto* units = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
    auto* ansi = static_cast<char*>(std::malloc(text.size() + 1));
    std::uint32_t n = scribbet::utf8_run_to_utf16(block + shift, length, units);
    std::uint32_t m = scribbet::utf8_run_to_ansi(block + shift, length, ansi);
    if (units[n] != 0 || ansi[m] != 0)
        fail("destination not terminated");
    converted out{std::u16string(units, n), std::string(ansi, m)};
    std::free(block);
    std::free(units);
    std::free(ansi);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::size_t shift = data[0] & 15u;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text = text.substr(0, text.find('\0'));
    static const std::vector<conversion_form> forms = [] {
        std::vector<conversion_form> out;
        for (conversion_form f : {conversion_form::ssse3, conversion_form::avx2})
            if (scribbet::use_conversion_form(f))
                out.push_back(f);
        return out;
    }();
    for (const std::string& t : {text, text + text + text}) {
        scribbet::use_conversion_form(conversion_form::one_at_a_time);
        converted expected = convert(t, shift);
        for (conversion_form f : forms) {
            scribbet::use_conversion_form(f);
            converted got = convert(t, shift);
            if (got.units != expected.units)
                fail("UTF-16 of a 16-byte form");
            if (got.ansi != expected.ansi)
                fail("ANSI of a 16-byte form");
        }
    }
    return 0;
}

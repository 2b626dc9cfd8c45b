// The character conversions against an independent reader, and the fast paths against the
// component's own decoder taken one sequence at a time, on arbitrary bytes. The text sits in a
// heap block of exactly its size (with or without a terminator), so reading one byte past the
// terminator or the limit is an ASan finding; destinations get exactly the room callers give.
//
// Input: byte 0 picks the case, byte 1 the limit, the rest is the text.
//   bit 0 of byte 0: 1 = the text is terminated, 0 = it is not and only the limit bounds it.
//   byte 1: 0xFF = no limit of its own (the whole unterminated text, or no_limit when terminated),
//           else a limit of that many bytes (at most the text's size when unterminated, and then
//           the block ends at the limit).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform.h"
#include "reference_utf8.h"
#include "text/conversions.h"
#include "text/text_buffer.h"

namespace {

constexpr std::uint32_t no_limit = 0xFFFFFFFFu;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "mismatch: %s\n", what);
    std::abort();
}

template <class T> T* exact_copy(const std::uint8_t* bytes, std::size_t count, bool terminate)
{
    auto* block = static_cast<T*>(std::malloc((count + (terminate ? 1 : 0)) * sizeof(T) + (count == 0 && !terminate)));
    for (std::size_t i = 0; i < count; ++i)
        block[i] = static_cast<T>(bytes[i]);
    if (terminate)
        block[count] = 0;
    return block;
}

// What the reference makes of the text: its UTF-16 form up to the first sequence that ends a
// conversion, and whether an overlong form stood in the way (the component may read on past it).
struct reference_run {
    std::u16string units;
    bool stopped_at_overlong = false;
};

reference_run reference_utf16(const std::uint8_t* text, std::size_t n)
{
    reference_run run;
    std::size_t p = 0;
    while (p < n) {
        reference::sequence s = reference::decode(text + p, n - p);
        if (s.status == reference::verdict::overlong) {
            run.stopped_at_overlong = true;
            break;
        }
        if (s.status != reference::verdict::valid)
            break;
        std::u16string u = reference::utf16_of(s.code_point);
        if (u.empty())
            break;
        run.units += u;
        p += s.length;
    }
    return run;
}

void check_decode(const std::uint8_t* text, std::size_t available, std::uint32_t limit)
{
    std::uint32_t cp = 0xDEADBEEF;
    std::uint32_t got = scribbet::utf8_decode(reinterpret_cast<const char*>(text), &cp, limit);
    if (scribbet::utf8_decode(reinterpret_cast<const char*>(text), nullptr, limit) != got)
        fail("decode without an output gives another length");
    std::size_t window = available < limit ? available : limit;
    reference::sequence want = reference::decode(text, window);
    switch (want.status) {
    case reference::verdict::valid:
        if (got != want.length || cp != want.code_point)
            fail("decode of a valid sequence");
        break;
    case reference::verdict::overlong:
        if (got != 0 && (got != want.length || cp != want.code_point))
            fail("decode of an overlong sequence is neither refused nor its value");
        if (got == 0 && cp != 0)
            fail("refused sequence leaves a code point");
        break;
    case reference::verdict::invalid:
        if (got != 0 || cp != 0)
            fail("decode of an invalid sequence");
        break;
    }
}

// The component's own decoder one sequence at a time: what the fast paths must give unit for unit.
std::u16string scalar_utf16(const std::uint8_t* text, std::size_t n)
{
    std::u16string units;
    const char* at = reinterpret_cast<const char*>(text);
    std::size_t p = 0;
    while (p < n) {
        std::uint32_t code_point;
        std::uint32_t read = scribbet::utf8_decode(at + p, &code_point, static_cast<std::uint32_t>(n - p));
        char16_t out[2];
        std::uint32_t k = read == 0 ? 0 : scribbet::utf16_encode(code_point, out);
        if (k == 0)
            break;
        units.append(out, k);
        p += read;
    }
    return units;
}

void check_utf16(const std::uint8_t* text, std::size_t n, std::uint32_t limit)
{
    char16_t* out = static_cast<char16_t*>(std::malloc((n + 1) * sizeof(char16_t)));
    std::uint32_t count = scribbet::utf8_to_utf16(reinterpret_cast<const char*>(text), out, limit);
    if (count > n || out[count] != 0)
        fail("utf8_to_utf16 count or terminator");
    std::u16string got(out, count);
    std::free(out);
    reference_run want = reference_utf16(text, n);
    if (want.stopped_at_overlong ? got.compare(0, want.units.size(), want.units) != 0 : got != want.units)
        fail("utf8_to_utf16 result");
    if (got != scalar_utf16(text, n))
        fail("utf8_to_utf16 differs from the decoder taken one sequence at a time");
}

void check_ansi(const std::uint8_t* text, std::size_t n, std::uint32_t limit)
{
    char* out = static_cast<char*>(std::malloc(n + 1));
    std::uint32_t count = scribbet::utf8_to_ansi(reinterpret_cast<const char*>(text), out, limit);
    if (count > n || out[count] != 0)
        fail("utf8_to_ansi count or terminator");
    std::string got(out, count);
    std::free(out);

    // One byte per character; a surrogate pair is one character the code page lacks.
    reference_run want = reference_utf16(text, n);
    std::size_t characters = 0;
    for (std::size_t i = 0; i < want.units.size(); ++i, ++characters) {
        char16_t u = want.units[i];
        bool pair = u >= 0xD800 && u <= 0xDBFF && i + 1 < want.units.size() && want.units[i + 1] >= 0xDC00 &&
                    want.units[i + 1] <= 0xDFFF;
        int expected = pair ? -1 : reference::cp1252_byte_of(u);
        if (pair)
            ++i;
        if (characters >= got.size())
            fail("utf8_to_ansi result too short");
        if (expected >= 0 && static_cast<unsigned char>(got[characters]) != expected)
            fail("utf8_to_ansi character of the code page");
    }
    if (!want.stopped_at_overlong && got.size() != characters)
        fail("utf8_to_ansi result length");

    // Through the table, exactly what the system makes of the UTF-16 form.
    std::u16string units = scalar_utf16(text, n);
    std::string system(units.size() + 1, '\0');
    int k = units.empty() ? 0
                          : platform::wide_to_ansi(units.data(), static_cast<int>(units.size()), system.data(),
                                                   static_cast<int>(system.size()));
    system.resize(k > 0 ? static_cast<std::size_t>(k) : 0);
    if (got != system)
        fail("utf8_to_ansi differs from the system's conversion of the UTF-16 form");
}

void check_compare(const char* a, const char* b)
{
    int ab = scribbet::utf8_compare_nocase(a, b);
    int ba = scribbet::utf8_compare_nocase(b, a);
    if (ab < -1 || ab > 1 || ab != -ba)
        fail("utf8_compare_nocase is not antisymmetric");
    if (scribbet::utf8_compare_nocase(a, a) != 0)
        fail("utf8_compare_nocase of a text with itself");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    bool terminated = (data[0] & 1) != 0;
    const std::uint8_t* bytes = data + 2;
    std::size_t t = size - 2;

    std::uint32_t limit;
    if (data[1] == 0xFF)
        limit = terminated ? no_limit : static_cast<std::uint32_t>(t);
    else
        limit = terminated ? data[1] : static_cast<std::uint32_t>(data[1] < t ? data[1] : t);

    // Unterminated, the block ends at the limit: a read past the limit is a read past the block.
    if (!terminated)
        t = limit;
    std::uint8_t* text = exact_copy<std::uint8_t>(bytes, t, terminated);
    // Bytes the conversions may read: up to the zero (included) or the limit, whichever comes first.
    std::size_t readable = terminated ? t + 1 : t;
    std::size_t n = 0;
    while (n < limit && n < t && text[n] != 0)
        ++n;

    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t rest = limit == no_limit ? no_limit : static_cast<std::uint32_t>(limit - i);
        check_decode(text + i, readable - i, rest);
    }
    check_decode(text, readable, 0);
    check_utf16(text, n, limit);
    check_ansi(text, n, limit);

    if (terminated) {
        const char* a = reinterpret_cast<const char*>(text);
        std::size_t half = t / 2;
        check_compare(a, a + half);
        check_compare(a, "");
    }
    std::free(text);
    return 0;
}

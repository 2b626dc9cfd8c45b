#include "text/conversions.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform.h"
#include "text/mem_block.h"
#include "text/text_buffer.h"
#include "text/utf8_windows.h"

namespace scribbet {

namespace {

// The UTF-16 copy of a text stays on the stack up to this many units (64 KB).
constexpr std::uint32_t stack_units = 32768;

} // namespace

namespace {

struct window_forms {
    utf8_windows::to_utf16_form to_utf16 = nullptr;
    utf8_windows::to_ansi_form to_ansi = nullptr;
    utf8_windows::to_utf16_form to_utf16_two_byte = nullptr;
    utf8_windows::to_ansi_form to_ansi_two_byte = nullptr;
};

window_forms forms_of(conversion_form form)
{
#if defined(__i386__) || defined(__x86_64__)
    if (form == conversion_form::avx2)
        return {utf8_windows::avx2::to_utf16, utf8_windows::avx2::to_ansi, utf8_windows::avx2::to_utf16_two_byte,
                utf8_windows::avx2::to_ansi_two_byte};
    if (form == conversion_form::ssse3)
        return {utf8_windows::ssse3::to_utf16, utf8_windows::ssse3::to_ansi, utf8_windows::ssse3::to_utf16_two_byte,
                utf8_windows::ssse3::to_ansi_two_byte};
#endif
    (void)form;
    return {};
}

bool processor_has(conversion_form form)
{
#if defined(__i386__) || defined(__x86_64__)
    __builtin_cpu_init();
    if (form == conversion_form::avx2)
        return __builtin_cpu_supports("avx2");
    if (form == conversion_form::ssse3)
        return __builtin_cpu_supports("ssse3");
#endif
    return form == conversion_form::one_at_a_time;
}

struct chosen_form {
    conversion_form form;
    window_forms forms;
};

chosen_form& chosen()
{
    static chosen_form choice{best_conversion_form(), forms_of(best_conversion_form())};
    return choice;
}

} // namespace

conversion_form best_conversion_form()
{
    static const conversion_form best = processor_has(conversion_form::avx2)    ? conversion_form::avx2
                                        : processor_has(conversion_form::ssse3) ? conversion_form::ssse3
                                                                                : conversion_form::one_at_a_time;
    return best;
}

conversion_form current_conversion_form()
{
    return chosen().form;
}

bool use_conversion_form(conversion_form form)
{
    if (!processor_has(form))
        return false;
    chosen() = {form, forms_of(form)};
    return true;
}

namespace {

constexpr std::uint64_t high_bits = 0x8080808080808080u;

// Four bytes (the low 32 bits) as four 16-bit units, in the same order.
std::uint64_t spread_bytes(std::uint64_t x)
{
    x = (x | x << 16) & 0x0000FFFF0000FFFFu;
    return (x | x << 8) & 0x00FF00FF00FF00FFu;
}

std::uint64_t load_word(const std::uint8_t* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

bool continuation(std::uint8_t byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

namespace {

// Widens the ASCII bytes at the start of `bytes` (at most `left`) and returns how many there
// were. Most titles are mostly ASCII: a block of bytes is widened at once, and the ASCII ones
// among them kept; the units written past them are overwritten by what follows. Never more units
// than bytes are written, so the blocks fit the room.
std::uint32_t widen_ascii(const std::uint8_t* bytes, std::uint32_t left, char16_t* destination)
{
    std::uint32_t done = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (left - done >= 16) {
        __m128i run = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + done));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + done), _mm_unpacklo_epi8(run, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + done + 8), _mm_unpackhi_epi8(run, zero));
        auto high = static_cast<unsigned>(_mm_movemask_epi8(run));
        if (high != 0)
            return done + static_cast<std::uint32_t>(__builtin_ctz(high));
        done += 16;
    }
#endif
    while (left - done >= 8) {
        std::uint64_t word = load_word(bytes + done);
        std::uint64_t low = spread_bytes(word & 0xFFFFFFFFu);
        std::uint64_t high_half = spread_bytes(word >> 32);
        std::memcpy(destination + done, &low, sizeof low);
        std::memcpy(destination + done + 4, &high_half, sizeof high_half);
        std::uint64_t high = word & high_bits;
        // The bytes lie in memory order, lowest first: the lowest set bit is the first byte of
        // 0x80 or above.
        if (high != 0)
            return done + static_cast<std::uint32_t>(__builtin_ctzll(high) / 8);
        done += 8;
    }
    while (done < left && bytes[done] < 0x80) {
        destination[done] = bytes[done];
        ++done;
    }
    return done;
}

// Moves on by what a run of the two-byte windows took; true when ASCII or the end follows. Else
// a form of four bytes, an invalid one, or text dense with forms of three is next: the
// one-at-a-time loop takes it, and the windows are looked at again once it has gone a few blocks on.
bool two_byte_run_taken(utf8_windows::run r, const std::uint8_t* bytes, std::uint32_t length, std::uint32_t* at,
                        std::uint32_t* count, std::uint32_t* two_byte_from)
{
    *at += r.read;
    *count += r.written;
    if (*at == length || bytes[*at] < 0x80)
        return true;
    *two_byte_from = *at + 256;
    return false;
}

} // namespace

std::uint32_t utf8_run_to_utf16(const char* source, std::uint32_t length, char16_t* destination)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(source);
    const utf8_windows::to_utf16_form windows = chosen().forms.to_utf16;
    const utf8_windows::to_utf16_form two_byte = chosen().forms.to_utf16_two_byte;
    std::uint32_t windows_from = 0;
    std::uint32_t two_byte_from = 0;
    std::uint32_t at = 0;
    std::uint32_t count = 0;
    while (at < length) {
        std::uint32_t ascii = widen_ascii(bytes + at, length - at, destination + count);
        at += ascii;
        count += ascii;
        // The sequences beyond ASCII until ASCII comes again: 16 bytes at a time where the
        // processor can, else one after another. The shortest forms of two, three and four bytes
        // are all a title usually holds; everything else goes through the full decoder.
        while (at < length && bytes[at] >= 0x80) {
            std::uint32_t left = length - at;
            if (windows != nullptr && left >= 16 && at >= windows_from) {
                utf8_windows::run r = windows(bytes + at, left, destination + count);
                if (r.read != 0) {
                    at += r.read;
                    count += r.written;
                    continue;
                }
                // Mostly ASCII here, or a sequence the windows leave alone: the next block is
                // looked at once the one-at-a-time loop has gone a few blocks on.
                windows_from = at + 256;
            }
            if (two_byte != nullptr && left >= 16 && at >= two_byte_from) {
                if (two_byte_run_taken(two_byte(bytes + at, left, destination + count), bytes, length, &at, &count,
                                       &two_byte_from))
                    break;
                left = length - at;
            }
            std::uint8_t lead = bytes[at];
            if (lead >= 0xC2 && lead <= 0xDF && left >= 2 && continuation(bytes[at + 1])) {
                destination[count++] = static_cast<char16_t>((lead & 0x1F) << 6 | (bytes[at + 1] & 0x3F));
                at += 2;
                continue;
            }
            if ((lead & 0xF0) == 0xE0 && left >= 3 && continuation(bytes[at + 1]) && continuation(bytes[at + 2])) {
                std::uint32_t value = (lead & 0x0Fu) << 12 | (bytes[at + 1] & 0x3Fu) << 6 | (bytes[at + 2] & 0x3Fu);
                if (value >= 0x800) {
                    destination[count++] = static_cast<char16_t>(value);
                    at += 3;
                    continue;
                }
            }
            if ((lead & 0xF8) == 0xF0 && left >= 4 && continuation(bytes[at + 1]) && continuation(bytes[at + 2]) &&
                continuation(bytes[at + 3])) {
                std::uint32_t value = (lead & 0x07u) << 18 | (bytes[at + 1] & 0x3Fu) << 12 |
                                      (bytes[at + 2] & 0x3Fu) << 6 | (bytes[at + 3] & 0x3Fu);
                if (value >= 0x10000 && value <= 0x10FFFF) {
                    value -= 0x10000;
                    destination[count++] = static_cast<char16_t>(0xD800 + (value >> 10));
                    destination[count++] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
                    at += 4;
                    continue;
                }
            }
            std::uint32_t code_point;
            std::uint32_t read = utf8_decode(source + at, &code_point, left);
            std::uint32_t units = read == 0 ? 0 : utf16_encode(code_point, destination + count);
            if (units == 0) {
                destination[count] = 0;
                return count;
            }
            at += read;
            count += units;
        }
    }
    destination[count] = 0;
    return count;
}

std::uint32_t utf8_to_utf16(const char* source, char16_t* destination, std::uint32_t limit)
{
    // Measured once: the zero or the limit, whichever comes first, ends the run, and a sequence
    // cut by either one ends the conversion as an invalid one does.
    return utf8_run_to_utf16(source, bounded_length(source, limit), destination);
}

std::uint32_t ansi_to_utf16(const char* source, char16_t* destination, std::uint32_t limit)
{
    std::uint32_t n = bounded_length(source, limit);
    // The caller has one unit per byte read plus one for the zero: the system gets all but that one.
    int written = 0;
    if (n > 0 && n <= 0x7FFFFFFF)
        written = platform::ansi_to_wide(source, static_cast<int>(n), destination, static_cast<int>(n));
    if (written < 0 || static_cast<std::uint32_t>(written) > n)
        written = 0;
    destination[written] = 0;
    return static_cast<std::uint32_t>(written);
}

namespace {

// `n` units without a zero among them into a room of at least 1; the zero goes after whatever the
// system writes, so it gets one byte less than the room. Room 0 would make the system only measure
// the text, so a room of 1 converts nothing.
std::uint32_t units_to_ansi(const char16_t* source, std::uint32_t n, char* destination, std::uint32_t room)
{
    std::uint32_t usable = room - 1;
    int written = 0;
    if (n > 0 && usable > 0 && n <= 0x7FFFFFFF)
        written = platform::wide_to_ansi(source, static_cast<int>(n), destination,
                                         static_cast<int>(usable > 0x7FFFFFFF ? 0x7FFFFFFF : usable));
    if (written < 0 || static_cast<std::uint32_t>(written) > usable)
        written = 0;
    destination[written] = 0;
    return static_cast<std::uint32_t>(written);
}

} // namespace

std::uint32_t utf16_to_ansi(const char16_t* source, char* destination, std::uint32_t limit, std::uint32_t room)
{
    if (room == 0)
        return 0;
    return units_to_ansi(source, bounded_length16(source, limit), destination, room);
}

namespace {

// A single-byte ANSI code page as a table of what the system makes of every UTF-16 unit, made
// once from the system's own conversion, so that a text goes from UTF-8 to ANSI without a UTF-16
// copy. Each unit of such a code page converts alone: the system's best-fit and default
// characters land in the table as they are. A surrogate pair is one character of its own.
struct ansi_code_page {
    bool single_byte = false;
    // ASCII converts to itself, so the 16-byte form may put every unit through the table.
    bool ascii_as_is = false;
    char of_pair[2] = {};
    std::uint32_t pair_bytes = 0;
    char of_unit[0x10000] = {};
};

const ansi_code_page& ansi_table()
{
    static const ansi_code_page* const table = [] {
        static ansi_code_page page;
        // Every unit but zero in one call, the surrogates last, lows before highs, so that none
        // meets its partner.
        constexpr std::uint32_t count = 0xFFFF;
        static char16_t units[count];
        std::uint32_t n = 0;
        for (std::uint32_t u = 1; u < 0x10000; ++u)
            if (u < 0xD800 || u > 0xDFFF)
                units[n++] = static_cast<char16_t>(u);
        for (std::uint32_t u = 0xDC00; u <= 0xDFFF; ++u)
            units[n++] = static_cast<char16_t>(u);
        for (std::uint32_t u = 0xD800; u <= 0xDBFF; ++u)
            units[n++] = static_cast<char16_t>(u);
        static char bytes[count];
        // One byte a unit, or the code page is not a single-byte one: the room is exactly that.
        if (platform::wide_to_ansi(units, static_cast<int>(count), bytes, static_cast<int>(count)) !=
            static_cast<int>(count))
            return &page;
        for (std::uint32_t i = 0; i < count; ++i)
            page.of_unit[units[i]] = bytes[i];
        const char16_t pair[2] = {0xD800, 0xDC00};
        int k = platform::wide_to_ansi(pair, 2, page.of_pair, 2);
        if (k < 1 || k > 2)
            return &page;
        page.pair_bytes = static_cast<std::uint32_t>(k);
        page.single_byte = true;
        page.ascii_as_is = true;
        for (std::uint32_t u = 1; u < 0x80; ++u)
            if (page.of_unit[u] != static_cast<char>(u))
                page.ascii_as_is = false;
        return &page;
    }();
    return *table;
}

// Copies the ASCII bytes at the start of `bytes` (at most `left`) and returns how many there
// were; as widen_ascii, the bytes copied past them are overwritten by what follows.
std::uint32_t copy_ascii(const std::uint8_t* bytes, std::uint32_t left, char* destination)
{
    std::uint32_t done = 0;
#if defined(__SSE2__)
    while (left - done >= 16) {
        __m128i run = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + done));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + done), run);
        auto high = static_cast<unsigned>(_mm_movemask_epi8(run));
        if (high != 0)
            return done + static_cast<std::uint32_t>(__builtin_ctz(high));
        done += 16;
    }
#endif
    while (left - done >= 8) {
        std::uint64_t word = load_word(bytes + done);
        std::memcpy(destination + done, &word, sizeof word);
        std::uint64_t high = word & high_bits;
        if (high != 0)
            return done + static_cast<std::uint32_t>(__builtin_ctzll(high) / 8);
        done += 8;
    }
    while (done < left && bytes[done] < 0x80) {
        destination[done] = static_cast<char>(bytes[done]);
        ++done;
    }
    return done;
}

bool low_surrogate_next(const std::uint8_t* bytes, std::uint32_t left)
{
    return left >= 3 && bytes[0] == 0xED && bytes[1] >= 0xB0 && bytes[1] <= 0xBF && continuation(bytes[2]);
}

// The text through the table: the same sequences as utf8_run_to_utf16, each unit as the system
// converts it, and a high surrogate followed by a low one (a four-byte form, or two three-byte
// forms of the halves) as one character.
std::uint32_t utf8_run_through_table(const ansi_code_page& page, const std::uint8_t* bytes, std::uint32_t length,
                                     char* destination)
{
    const utf8_windows::to_ansi_form windows = page.ascii_as_is ? chosen().forms.to_ansi : nullptr;
    const utf8_windows::to_ansi_form two_byte = page.ascii_as_is ? chosen().forms.to_ansi_two_byte : nullptr;
    std::uint32_t windows_from = 0;
    std::uint32_t two_byte_from = 0;
    std::uint32_t at = 0;
    std::uint32_t count = 0;
    auto put_pair = [&] {
        destination[count++] = page.of_pair[0];
        if (page.pair_bytes == 2)
            destination[count++] = page.of_pair[1];
    };
    while (at < length) {
        std::uint32_t ascii = copy_ascii(bytes + at, length - at, destination + count);
        at += ascii;
        count += ascii;
        while (at < length && bytes[at] >= 0x80) {
            std::uint32_t left = length - at;
            if (windows != nullptr && left >= 16 && at >= windows_from) {
                utf8_windows::run r = windows(bytes + at, left, destination + count, page.of_unit);
                if (r.read != 0) {
                    at += r.read;
                    count += r.written;
                    continue;
                }
                // Mostly ASCII here, or a sequence the windows leave alone: the next block is
                // looked at once the one-at-a-time loop has gone a few blocks on.
                windows_from = at + 256;
            }
            if (two_byte != nullptr && left >= 16 && at >= two_byte_from) {
                if (two_byte_run_taken(two_byte(bytes + at, left, destination + count, page.of_unit), bytes, length,
                                       &at, &count, &two_byte_from))
                    break;
                left = length - at;
            }
            std::uint8_t lead = bytes[at];
            if (lead >= 0xC2 && lead <= 0xDF && left >= 2 && continuation(bytes[at + 1])) {
                destination[count++] = page.of_unit[(lead & 0x1F) << 6 | (bytes[at + 1] & 0x3F)];
                at += 2;
                continue;
            }
            std::uint32_t code_point;
            std::uint32_t read = utf8_decode(reinterpret_cast<const char*>(bytes + at), &code_point, left);
            if (read == 0 || code_point > 0x10FFFF) {
                destination[count] = 0;
                return count;
            }
            at += read;
            if (code_point >= 0x10000) {
                put_pair();
            } else if (code_point >= 0xD800 && code_point <= 0xDBFF && low_surrogate_next(bytes + at, length - at)) {
                put_pair();
                at += 3;
            } else {
                destination[count++] = page.of_unit[code_point];
            }
        }
    }
    destination[count] = 0;
    return count;
}

} // namespace

std::uint32_t utf8_run_to_ansi(const char* source, std::uint32_t length, char* destination, bool* out_of_memory)
{
    if (out_of_memory != nullptr)
        *out_of_memory = false;
    // An ANSI character never takes more bytes than its UTF-8 form: the caller has length + 1.
    const ansi_code_page& page = ansi_table();
    if (page.single_byte)
        return utf8_run_through_table(page, reinterpret_cast<const std::uint8_t*>(source), length, destination);
    std::uint64_t units = static_cast<std::uint64_t>(length) + 1;
    // The usual short text is converted without touching the heap.
    char16_t on_stack[stack_units];
    mem_block on_heap(growth_mode::exact);
    char16_t* temporary = on_stack;
    if (units > stack_units) {
        if (units * 2 > 0xFFFFFFFFu || on_heap.set_size(static_cast<std::uint32_t>(units * 2)) == nullptr) {
            destination[0] = 0;
            if (out_of_memory != nullptr)
                *out_of_memory = true;
            return 0;
        }
        temporary = reinterpret_cast<char16_t*>(on_heap.data);
    }
    // The UTF-16 form holds no zero unit, so its count is all the system needs.
    std::uint32_t k = utf8_run_to_utf16(source, length, temporary);
    return units_to_ansi(temporary, k, destination, static_cast<std::uint32_t>(units));
}

std::uint32_t utf8_to_ansi(const char* source, char* destination, std::uint32_t limit, bool* out_of_memory)
{
    return utf8_run_to_ansi(source, bounded_length(source, limit), destination, out_of_memory);
}

bool utf8_converts_whole(const char* text)
{
    if (text == nullptr)
        return true;
    while (*text != 0) {
        std::uint32_t code_point;
        std::uint32_t length = utf8_decode(text, &code_point, 6);
        if (length == 0 || code_point > 0x10FFFF)
            return false;
        text += length;
    }
    return true;
}

int utf8_compare_nocase(const char* a, const char* b)
{
    const char* p = a != nullptr ? a : "";
    const char* q = b != nullptr ? b : "";
    for (;;) {
        auto x = static_cast<std::uint8_t>(*p);
        auto y = static_cast<std::uint8_t>(*q);
        // Equal ASCII bytes need no folding: the names compared are mostly equal runs.
        if (x == y && x < 0x80) {
            if (x == 0)
                return 0;
            ++p;
            ++q;
            continue;
        }
        if (x >= 0x01 && x <= 0x7F && y >= 0x01 && y <= 0x7F) {
            if (x >= 'A' && x <= 'Z')
                x = static_cast<std::uint8_t>(x + ('a' - 'A'));
            if (y >= 'A' && y <= 'Z')
                y = static_cast<std::uint8_t>(y + ('a' - 'A'));
            if (x != y)
                return x < y ? -1 : 1;
            ++p;
            ++q;
            continue;
        }
        std::uint32_t cp_a, cp_b;
        std::uint32_t length_a = utf8_decode(p, &cp_a, 6);
        std::uint32_t length_b = utf8_decode(q, &cp_b, 6);
        if (cp_a == 0 && cp_b == 0)
            return 0;
        // The runtime lowers 16-bit characters only; wider code points would be cut to 16 bits and
        // then match unrelated characters, so they compare as they are.
        if (cp_a <= 0xFFFF)
            cp_a = platform::to_lower_wide(cp_a);
        if (cp_b <= 0xFFFF)
            cp_b = platform::to_lower_wide(cp_b);
        if (cp_a != cp_b)
            return cp_a < cp_b ? -1 : 1;
        // Equal and not both 0, so both sides decoded a sequence and both move on.
        p += length_a;
        q += length_b;
    }
}

wide_copy::~wide_copy()
{
    platform::heap_free(units_);
}

wide_copy& wide_copy::operator=(wide_copy&& other) noexcept
{
    if (this != &other) {
        platform::heap_free(units_);
        units_ = other.units_;
        count_ = other.count_;
        other.units_ = nullptr;
    }
    return *this;
}

namespace {

// n + 1 units; null when the system has no memory for them.
char16_t* allocate_units(std::uint32_t n)
{
    std::uint64_t bytes = (static_cast<std::uint64_t>(n) + 1) * 2;
    if (bytes > SIZE_MAX)
        return nullptr;
    return static_cast<char16_t*>(platform::heap_resize(nullptr, static_cast<std::size_t>(bytes)));
}

// The converters' forms differ only in where the length goes.
std::uint32_t utf8_run_converter(const char* source, char16_t* destination, std::uint32_t n)
{
    return utf8_run_to_utf16(source, n, destination);
}

} // namespace

wide_copy wide_copy_of_utf8_run(const char* text, std::uint32_t length)
{
    return wide_copy(text, length, utf8_run_converter);
}

wide_copy wide_copy_of_utf8(const char* text, std::uint32_t limit)
{
    return wide_copy_of_utf8_run(text, bounded_length(text, limit));
}

wide_copy wide_copy_of_ansi(const char* text, std::uint32_t limit)
{
    return wide_copy(text, bounded_length(text, limit), ansi_to_utf16);
}

wide_copy::wide_copy(const char* text, std::uint32_t n, converter convert)
{
    units_ = allocate_units(n);
    if (units_ != nullptr)
        count_ = convert(text, units_, n);
}

} // namespace scribbet

// The body of utf8_windows.h's forms, included once by each file that compiles one processor form
// (utf8_windows_ssse3.cpp, utf8_windows_avx2.cpp) inside its own namespace, with that form's
// instructions allowed. Everything here has internal linkage or lives in that namespace, so no
// function compiled with the wider instructions can stand in for another at link time.
//
// A window of 16 bytes, byte i:
//   continuation  10xxxxxx;  lead of two  C2..DF;  lead of three  E0..EF;
//   anything else beyond ASCII (C0, C1, F0..FF) is not taken.
// The continuations a window must have follow from its leads: one after each lead, a second after
// each lead of three. The first byte where they differ, or where a byte is not taken, or where a
// three-byte form is overlong (below U+0800; for ANSI also a surrogate half, which pairs), is the
// first problem; the window is taken up to the last sequence that starts before it and is not
// cut by the window's end. For every byte the code point of the sequence that would end there is
// worked out in 16-bit lanes, from the byte and the one or two before it; the lanes where a
// sequence ends are gathered to the front with one shuffle per half window.
#include <cstdint>
#include <immintrin.h>

#include "text/utf8_windows.h"

// The helpers below are built into each window's loop: as calls they cost more than they do.
#define WINDOW_STEP inline __attribute__((always_inline))

namespace {

struct lane_gather {
    std::uint8_t control[256][16];
    std::uint8_t count[256];
};

// For each mask of 8 lanes, the shuffle that brings the lanes set in it to the front, in order.
constexpr lane_gather make_lane_gather()
{
    lane_gather g{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned n = 0;
        for (unsigned lane = 0; lane < 8; ++lane)
            if ((mask & (1u << lane)) != 0) {
                g.control[mask][2 * n] = static_cast<std::uint8_t>(2 * lane);
                g.control[mask][2 * n + 1] = static_cast<std::uint8_t>(2 * lane + 1);
                ++n;
            }
        for (unsigned k = 2 * n; k < 16; ++k)
            g.control[mask][k] = 0x80;
        g.count[mask] = static_cast<std::uint8_t>(n);
    }
    return g;
}

constexpr lane_gather gather = make_lane_gather();

WINDOW_STEP __m128i bytes_between(__m128i v, int low, int high) // signed bytes low..high
{
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(low - 1))),
                         _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(high + 1))));
}

WINDOW_STEP unsigned mask_of(__m128i v)
{
    return static_cast<unsigned>(_mm_movemask_epi8(v));
}

// The code points of the sequences that end at each of 8 bytes, and which of those lanes end a
// three-byte form that is not taken. b0 is the byte, b1 and b2 the ones before it, in 16 bits.
// The same for a window without leads of three: a byte beyond ASCII that ends a sequence ends a
// two-byte one.
WINDOW_STEP __m128i lane_code_points_two(__m128i b0, __m128i b1)
{
    __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b1, _mm_set1_epi16(0x1F)), 6),
                               _mm_and_si128(b0, _mm_set1_epi16(0x3F)));
    __m128i is_ascii = _mm_cmplt_epi16(b0, _mm_set1_epi16(0x80));
    return _mm_or_si128(_mm_and_si128(is_ascii, b0), _mm_andnot_si128(is_ascii, two));
}

WINDOW_STEP __m128i lane_code_points(__m128i b0, __m128i b1, __m128i b2, bool ansi, __m128i* refused)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i six_bits = _mm_set1_epi16(0x3F);
    __m128i low = _mm_and_si128(b0, six_bits);
    __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b1, _mm_set1_epi16(0x1F)), 6), low);
    __m128i three = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(b2, _mm_set1_epi16(0x0F)), 12),
                                              _mm_slli_epi16(_mm_and_si128(b1, six_bits), 6)),
                                 low);
    const __m128i continuation_bits = _mm_set1_epi16(0xC0);
    const __m128i continuation_pattern = _mm_set1_epi16(0x80);
    __m128i is_ascii = _mm_cmplt_epi16(b0, continuation_pattern);
    __m128i after_continuation = _mm_cmpeq_epi16(_mm_and_si128(b1, continuation_bits), continuation_pattern);
    // Two continuations in a row end a three-byte form (a longer one is refused by its lead).
    __m128i ends_three =
        _mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(b0, continuation_bits), continuation_pattern), after_continuation);
    __m128i top = _mm_and_si128(three, _mm_set1_epi16(static_cast<short>(0xF800)));
    __m128i bad = _mm_cmpeq_epi16(top, zero);
    if (ansi)
        bad = _mm_or_si128(bad, _mm_cmpeq_epi16(top, _mm_set1_epi16(static_cast<short>(0xD800))));
    *refused = _mm_and_si128(ends_three, bad);
    __m128i beyond = _mm_or_si128(_mm_and_si128(after_continuation, three), _mm_andnot_si128(after_continuation, two));
    return _mm_or_si128(_mm_and_si128(is_ascii, b0), _mm_andnot_si128(is_ascii, beyond));
}

// What a block of 64 bytes holds, one bit a byte: its bytes beyond ASCII, its continuations, and
// the bytes where a problem is seen from the bytes alone (the continuations its leads call for
// differ from those it has, or a lead is refused). The windows inside the block then find where
// they end from these masks with a few shifts, without waiting for their own vector work.
struct block_masks {
    std::uint64_t high;
    std::uint64_t continuation;
    std::uint64_t problems;
    std::uint64_t lead3;
};

WINDOW_STEP block_masks classify(const std::uint8_t* at)
{
    std::uint64_t high = 0, continuation = 0, lead2 = 0, lead3 = 0, refused = 0;
    for (unsigned k = 0; k < 4; ++k) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
        unsigned shift = 16 * k;
        high |= static_cast<std::uint64_t>(mask_of(v)) << shift;
        continuation |= static_cast<std::uint64_t>(mask_of(_mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xC0)))))
                        << shift;
        lead2 |= static_cast<std::uint64_t>(mask_of(bytes_between(v, -62, -33))) << shift; // C2..DF
        lead3 |= static_cast<std::uint64_t>(mask_of(bytes_between(v, -32, -17))) << shift; // E0..EF
        refused |= static_cast<std::uint64_t>(
                       mask_of(_mm_or_si128(bytes_between(v, -64, -63), bytes_between(v, -16, -1)))) // C0 C1 F0..FF
                   << shift;
    }
    std::uint64_t expected = ((lead2 | lead3) << 1) | (lead3 << 2);
    return {high, continuation, (continuation ^ expected) | refused, lead3};
}

WINDOW_STEP unsigned bit_count(std::uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<unsigned>((x * 0x0101010101010101u) >> 56);
}

// Where a window that starts at a sequence ends: at the last sequence start before the first
// problem among `problems` (bits from the window's start), or before its 16th byte. 0 when none.
WINDOW_STEP unsigned window_end(std::uint32_t continuation, std::uint32_t problems)
{
    problems |= 1u << 16;
    unsigned first_problem = static_cast<unsigned>(__builtin_ctz(problems));
    unsigned starts = ~continuation & ((1u << first_problem) - 1u);
    return 31u - static_cast<unsigned>(__builtin_clz(starts | 1u));
}

// One window at `at`, whose byte masks are given: how many bytes it takes (0 when its first
// sequence is not taken), with the code points of its sequences gathered in `units` and their
// number in `count`.
WINDOW_STEP unsigned take_window(const std::uint8_t* at, std::uint32_t continuation, std::uint32_t problems,
                                 std::uint32_t lead3, bool ansi, std::uint16_t* units, unsigned* count)
{
    unsigned upto = window_end(continuation, problems);
    if (upto == 0)
        return 0;
    const __m128i zero = _mm_setzero_si128();
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i v1 = _mm_slli_si128(v, 1);
    __m128i lo, hi;
    if ((lead3 & ((1u << upto) - 1u)) == 0) {
        lo = lane_code_points_two(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(v1, zero));
        hi = lane_code_points_two(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(v1, zero));
    } else {
        __m128i v2 = _mm_slli_si128(v, 2);
        __m128i refused_lo, refused_hi;
        lo = lane_code_points(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(v1, zero), _mm_unpacklo_epi8(v2, zero),
                              ansi, &refused_lo);
        hi = lane_code_points(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(v1, zero), _mm_unpackhi_epi8(v2, zero),
                              ansi, &refused_hi);
        // A refused three-byte form counts at its lead, two bytes before its end; the end is found
        // again only when one lies inside what the window would take.
        unsigned refused = mask_of(_mm_packs_epi16(refused_lo, refused_hi)) >> 2;
        if ((refused & ((1u << upto) - 1u)) != 0) {
            upto = window_end(continuation, (problems | refused) & 0xFFFFu);
            if (upto == 0)
                return 0;
        }
    }
    unsigned ends = (~continuation >> 1) & ((1u << upto) - 1u);
    unsigned low_ends = ends & 0xFFu;
    unsigned high_ends = ends >> 8;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units),
                     _mm_shuffle_epi8(lo, _mm_loadu_si128(reinterpret_cast<const __m128i*>(gather.control[low_ends]))));
    unsigned n = gather.count[low_ends];
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(units + n),
        _mm_shuffle_epi8(hi, _mm_loadu_si128(reinterpret_cast<const __m128i*>(gather.control[high_ends]))));
    *count = n + gather.count[high_ends];
    return upto;
}

// A whole block of 64 bytes at once, its masks known: the code points of every byte are worked out
// eight lanes at a time (the byte before and the one before that come from the block's own
// vectors), and each group of eight is gathered with one shuffle. Returns the bytes taken: up to
// the last sequence start before the block's first problem, 0 when that is its first byte.
// `units` has room for 64 + 8.
WINDOW_STEP unsigned take_block(const std::uint8_t* at, const block_masks& m, bool ansi, std::uint16_t* units,
                                unsigned* count)
{
    auto end_before = [&](std::uint64_t problems) -> unsigned {
        std::uint64_t below = problems == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << __builtin_ctzll(problems)) - 1;
        std::uint64_t starts = ~m.continuation & below;
        return 63u - static_cast<unsigned>(__builtin_clzll(starts | 1u));
    };
    unsigned upto = end_before(m.problems);
    if (upto == 0)
        return 0;
    const __m128i zero = _mm_setzero_si128();
    __m128i v[4];
    for (unsigned k = 0; k < 4; ++k)
        v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
    auto before = [&](unsigned k, __m128i* one, __m128i* two) {
        if (k == 0) {
            *one = _mm_slli_si128(v[0], 1);
            *two = _mm_slli_si128(v[0], 2);
        } else {
            *one = _mm_alignr_epi8(v[k], v[k - 1], 15);
            *two = _mm_alignr_epi8(v[k], v[k - 1], 14);
        }
    };
    std::uint64_t taken_bits = (std::uint64_t{1} << upto) - 1;
    bool with_three = (m.lead3 & taken_bits) != 0;
    __m128i lanes[8];
    if (with_three) {
        std::uint64_t refused = 0;
        for (unsigned k = 0; k < 4; ++k) {
            __m128i one, two, r_lo, r_hi;
            before(k, &one, &two);
            lanes[2 * k] = lane_code_points(_mm_unpacklo_epi8(v[k], zero), _mm_unpacklo_epi8(one, zero),
                                            _mm_unpacklo_epi8(two, zero), ansi, &r_lo);
            lanes[2 * k + 1] = lane_code_points(_mm_unpackhi_epi8(v[k], zero), _mm_unpackhi_epi8(one, zero),
                                                _mm_unpackhi_epi8(two, zero), ansi, &r_hi);
            refused |= static_cast<std::uint64_t>(mask_of(_mm_packs_epi16(r_lo, r_hi))) << (16 * k);
        }
        // Overlong three-byte forms (and for ANSI surrogate halves) end what is taken at their lead.
        refused >>= 2;
        if ((refused & taken_bits) != 0) {
            upto = end_before(m.problems | refused);
            if (upto == 0)
                return 0;
            taken_bits = (std::uint64_t{1} << upto) - 1;
        }
    } else {
        for (unsigned k = 0; k < 4; ++k) {
            __m128i one, two;
            before(k, &one, &two);
            lanes[2 * k] = lane_code_points_two(_mm_unpacklo_epi8(v[k], zero), _mm_unpacklo_epi8(one, zero));
            lanes[2 * k + 1] = lane_code_points_two(_mm_unpackhi_epi8(v[k], zero), _mm_unpackhi_epi8(one, zero));
        }
    }
    // Group g's gather stores 8 units from at most 8g (no sequence gives more units than bytes):
    // nothing lands past the 64th unit.
    std::uint64_t ends = (~m.continuation >> 1) & taken_bits;
    unsigned n = 0;
    for (unsigned g = 0; g < 8; ++g) {
        auto group_ends = static_cast<unsigned>(ends >> (8 * g)) & 0xFFu;
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(units + n),
            _mm_shuffle_epi8(lanes[g], _mm_loadu_si128(reinterpret_cast<const __m128i*>(gather.control[group_ends]))));
        n += gather.count[group_ends];
    }
    *count = n;
    return upto;
}

// Windows of ASCII alone in a row after which the two-byte forms end their run: a long ASCII run
// goes back to the ASCII loop, faster there.
constexpr unsigned ascii_windows_to_end = 4;

// The unit of a whole three-byte form at `at` that is not overlong (for ANSI not a surrogate
// half either, which pairs), else 0.
WINDOW_STEP std::uint32_t three_byte_unit(const std::uint8_t* at, std::uint32_t left, bool ansi)
{
    if (left < 3 || (at[0] & 0xF0) != 0xE0 || (at[1] & 0xC0) != 0x80 || (at[2] & 0xC0) != 0x80)
        return 0;
    std::uint32_t unit = (at[0] & 0x0Fu) << 12 | (at[1] & 0x3Fu) << 6 | (at[2] & 0x3Fu);
    if (unit < 0x800 || (ansi && unit >= 0xD800 && unit <= 0xDFFF))
        return 0;
    return unit;
}

// Text of ASCII and two-byte forms alone, the usual accented Latin text, window after window of
// 16 bytes, each classified with a few compares. A window gives the units of the sequences that
// start in its first 15 bytes and the run goes on 15 bytes further, whatever they hold: the next
// window's load waits for nothing of this one's, only for a branch the processor predicts. A lead
// in the 15th byte has its continuation in the 16th, which begins the next window (`carried`).
// A window with anything else is taken up to that; a form of three bytes there is converted on
// its own, anything else ends the run. `put(lo, hi, low_count, count)` receives each window's
// units, gathered to the front of `lo` (`low_count` of them) and of `hi`, `count` being the units
// before them; `put_unit(unit, count)` a form of three bytes'.
template <class Put, class PutUnit>
WINDOW_STEP scribbet::utf8_windows::run two_byte_windows(const std::uint8_t* bytes, std::uint32_t length, bool ansi,
                                                         Put put, PutUnit put_unit)
{
    std::uint32_t at = 0;
    std::uint32_t count = 0;
    unsigned carried = 0;
    unsigned ascii_windows = 0;
    unsigned stops_in_a_row = 0;
    while (length - at >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        unsigned high = mask_of(v);
        __m128i is_lead = bytes_between(v, -62, -33); // C2..DF
        unsigned continuation = mask_of(_mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xC0))));
        unsigned lead2 = mask_of(is_lead);
        unsigned problems = (continuation ^ (((lead2 << 1) | carried) & 0xFFFFu)) | (high & ~(continuation | lead2));
        unsigned starts = ~continuation & 0x7FFFu;
        unsigned taken = 15;
        bool stop = __builtin_expect(problems != 0, 0);
        if (stop) {
            // Everything before the first problem is taken but a lead just before it, whose
            // continuation is missing; the carried continuation is taken whatever follows it.
            auto first = static_cast<unsigned>(__builtin_ctz(problems));
            taken = first == 0 ? 0 : first - ((lead2 >> (first - 1)) & 1u);
            if (taken < carried)
                taken = carried;
            starts &= (1u << taken) - 1u;
        }
        // Each sequence's unit, at its first byte, as a low and a high byte: ASCII as it is; a
        // lead of two with its continuation (the next byte), 110abcde 10fghijk, gives 00000abc
        // defghijk. What lies at a continuation is dropped by the gather.
        __m128i next = _mm_srli_si128(v, 1);
        __m128i two_low = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(v, 6), _mm_set1_epi8(static_cast<char>(0xC0))),
                                       _mm_and_si128(next, _mm_set1_epi8(0x3F)));
        __m128i low = _mm_or_si128(_mm_andnot_si128(is_lead, v), _mm_and_si128(is_lead, two_low));
        __m128i high_bits = _mm_and_si128(_mm_and_si128(_mm_srli_epi16(v, 2), _mm_set1_epi8(0x07)), is_lead);
        unsigned low_starts = starts & 0xFFu;
        unsigned high_starts = starts >> 8;
        __m128i lo = _mm_shuffle_epi8(_mm_unpacklo_epi8(low, high_bits),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(gather.control[low_starts])));
        __m128i hi = _mm_shuffle_epi8(_mm_unpackhi_epi8(low, high_bits),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(gather.control[high_starts])));
        unsigned low_count = gather.count[low_starts];
        put(lo, hi, low_count, count);
        at += taken;
        count += low_count + gather.count[high_starts];
        if (stop) {
            // A form of three bytes among the accents (a dash, a quotation mark) is converted
            // here and the run goes on; anything else ends it, and so does a second such window
            // in a row: text dense with three-byte forms is the block form's or the loop's.
            std::uint32_t unit = three_byte_unit(bytes + at, length - at, ansi);
            if (unit == 0 || ++stops_in_a_row == 2)
                return {at, count};
            put_unit(unit, count);
            at += 3;
            count += 1;
            carried = 0;
            ascii_windows = 0;
            continue;
        }
        carried = (lead2 >> 14) & 1u;
        stops_in_a_row = 0;
        ascii_windows = high == 0 ? ascii_windows + 1 : 0;
        if (ascii_windows == ascii_windows_to_end)
            break;
    }
    return {at + carried, count};
}

// The windows from `bytes`: `put(units, n, at)` receives each window's code points. Blocks of 64
// bytes are classified at once while 64 are left; the last ones window by window.
template <class Put>
WINDOW_STEP scribbet::utf8_windows::run convert(const std::uint8_t* bytes, std::uint32_t length, bool ansi,
                                                std::uint16_t* (*room)(void*, std::uint32_t), void* out, Put put)
{
    std::uint32_t at = 0;
    std::uint32_t count = 0;
    // A first look at 16 bytes: with fewer than four sequences beyond ASCII among them (six for
    // ANSI, whose table look-ups the windows cannot do 16 at a time) the text here is mostly
    // ASCII, which the ASCII loop converts faster, its few other sequences one at a time.
    if (length >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        unsigned leads = mask_of(v) & ~mask_of(_mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xC0))));
        if (bit_count(leads) < (ansi ? 6u : 4u))
            return {0, 0};
    }
    for (;;) {
        if (length - at >= 64) {
            block_masks m = classify(bytes + at);
            // Text that is mostly ASCII converts faster in the ASCII loop with its few other
            // sequences one at a time; the block pays off from about twelve of them (twenty for ANSI).
            if (bit_count(m.high & ~m.continuation) < (ansi ? 20u : 12u))
                break;
            unsigned n = 0;
            std::uint16_t* units = room(out, count);
            unsigned taken = take_block(bytes + at, m, ansi, units, &n);
            if (taken == 0)
                break;
            put(units, n, count);
            at += taken;
            count += n;
            continue;
        }
        if (length - at < 16)
            break;
        // Fewer than 64 bytes left: the same masks for one window.
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        if (mask_of(v) == 0)
            break;
        unsigned continuation = mask_of(_mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xC0))));
        unsigned lead2 = mask_of(bytes_between(v, -62, -33));
        unsigned lead3 = mask_of(bytes_between(v, -32, -17));
        unsigned refused = mask_of(_mm_or_si128(bytes_between(v, -64, -63), bytes_between(v, -16, -1)));
        unsigned expected = (((lead2 | lead3) << 1) | (lead3 << 2)) & 0xFFFFu;
        unsigned n = 0;
        std::uint16_t* units = room(out, count);
        unsigned taken =
            take_window(bytes + at, continuation, (continuation ^ expected) | refused, lead3, ansi, units, &n);
        if (taken == 0)
            break;
        put(units, n, count);
        at += taken;
        count += n;
    }
    return {at, count};
}

} // namespace

namespace scribbet::utf8_windows::UTF8_WINDOWS_FORM {

run to_utf16(const std::uint8_t* bytes, std::uint32_t length, char16_t* destination)
{
    // The units are gathered in place: a block's 64 bytes give at most 64 units, and a gather
    // stores 8 units from where the last one ended, so at most 64 + 8 from `count` are written;
    // no sequence makes more units than it has bytes, and a block is taken only with 64 bytes
    // left, one more than what fills the room: the store past the units lands in the room that
    // the block's own bytes give. A single window stores 16 units with at least 16 bytes left.
    auto in_place = [](void* out, std::uint32_t count) {
        return reinterpret_cast<std::uint16_t*>(static_cast<char16_t*>(out) + count);
    };
    return convert(bytes, length, false, in_place, destination, [](std::uint16_t*, unsigned, std::uint32_t) {});
}

run to_ansi(const std::uint8_t* bytes, std::uint32_t length, char* destination, const char* of_unit)
{
    alignas(16) std::uint16_t units[64 + 8];
    auto aside = [](void* out, std::uint32_t) { return static_cast<std::uint16_t*>(out); };
    // Each unit through the table, ASCII too: the caller uses this form only for a table that
    // keeps ASCII as it is.
    return convert(bytes, length, true, aside, units, [&](std::uint16_t* got, unsigned n, std::uint32_t count) {
        // Eight units at a time as bytes, ASCII as it is; the few others then through the table.
        // The caller's room has a byte for every byte of the source, and a block of 64 gives at
        // most 64 units, so the last eight bytes stored stay inside what the block's bytes give.
        const __m128i ascii_bits = _mm_set1_epi16(static_cast<short>(0xFF80));
        for (unsigned k = 0; k < n; k += 8) {
            __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(got + k));
            unsigned lanes = n - k < 8 ? n - k : 8;
            unsigned beyond = ~mask_of(_mm_cmpeq_epi16(_mm_and_si128(eight, ascii_bits), _mm_setzero_si128())) &
                              0x5555u & ((1u << (2 * lanes)) - 1u);
            if (beyond == 0 || (beyond & (beyond - 1) & (beyond - 2)) == 0) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + count + k), _mm_packus_epi16(eight, eight));
                while (beyond != 0) {
                    unsigned lane = static_cast<unsigned>(__builtin_ctz(beyond)) / 2;
                    destination[count + k + lane] = of_unit[got[k + lane]];
                    beyond &= beyond - 1;
                }
            } else {
                for (unsigned lane = 0; lane < lanes; ++lane)
                    destination[count + k + lane] = of_unit[got[k + lane]];
            }
        }
    });
}

run to_utf16_two_byte(const std::uint8_t* bytes, std::uint32_t length, char16_t* destination)
{
    // Each window stores 16 units from where the last one ended: no more units than bytes are
    // taken, and the window's 16 bytes are all left to take.
    return two_byte_windows(
        bytes, length, false,
        [&](__m128i lo, __m128i hi, unsigned low_count, std::uint32_t count) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + count), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + count + low_count), hi);
        },
        [&](std::uint32_t unit, std::uint32_t count) { destination[count] = static_cast<char16_t>(unit); });
}

run to_ansi_two_byte(const std::uint8_t* bytes, std::uint32_t length, char* destination, const char* of_unit)
{
    // As bytes, ASCII as it is (the caller uses this form only for a table that keeps it); the
    // few units beyond ASCII then through the table. Each window stores 16 bytes at most.
    const __m128i top_ascii = _mm_set1_epi16(0x7F);
    auto put = [&](__m128i lo, __m128i hi, unsigned low_count, std::uint32_t count) {
        char* to = destination + count;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(lo, lo));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + low_count), _mm_packus_epi16(hi, hi));
        unsigned beyond = mask_of(_mm_packs_epi16(_mm_cmpgt_epi16(lo, top_ascii), _mm_cmpgt_epi16(hi, top_ascii)));
        if (beyond == 0)
            return;
        alignas(16) std::uint16_t units[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(units), lo);
        _mm_store_si128(reinterpret_cast<__m128i*>(units + 8), hi);
        do {
            unsigned lane = static_cast<unsigned>(__builtin_ctz(beyond));
            to[lane < 8 ? lane : lane - 8 + low_count] = of_unit[units[lane]];
            beyond &= beyond - 1;
        } while (beyond != 0);
    };
    return two_byte_windows(bytes, length, true, put,
                            [&](std::uint32_t unit, std::uint32_t count) { destination[count] = of_unit[unit]; });
}

} // namespace scribbet::utf8_windows::UTF8_WINDOWS_FORM

#undef WINDOW_STEP

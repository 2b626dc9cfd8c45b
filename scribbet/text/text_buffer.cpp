#include "text/text_buffer.h"

#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform.h"

namespace scribbet {

namespace {
const char empty_text[1] = {0};
}

namespace {

// The search reads whole aligned blocks, as the C runtime's does: a block never crosses a page,
// so the bytes it reads past the zero are readable though they may lie outside the text's
// allocation, which the address checker is told.
#define WHOLE_BLOCK_READ __attribute__((no_sanitize("address")))

#if defined(__SSE2__)
using block = __m128i;

// A mask with one bit for each zero byte of the block, the first byte in the lowest bit.
WHOLE_BLOCK_READ unsigned zero_bits(const char* at)
{
    __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
}

std::uint32_t first_zero(unsigned bits)
{
    return static_cast<std::uint32_t>(__builtin_ctz(bits));
}
#else
using block = std::uintptr_t;
using block_alias = std::uintptr_t __attribute__((may_alias));
constexpr block low_ones = ~block(0) / 0xFF;
constexpr block high_ones = low_ones * 0x80;

// Nonzero when the word holds a zero byte; exact for the first one (the bits above it may be
// set by a borrow, the bits below it never are).
WHOLE_BLOCK_READ block zero_bits(const char* at)
{
    block word = *reinterpret_cast<const block_alias*>(at);
    return (word - low_ones) & ~word & high_ones;
}

std::uint32_t first_zero(block bits)
{
    // The bytes lie in memory order, lowest first.
    return static_cast<std::uint32_t>(__builtin_ctzll(bits) / 8);
}
#endif

} // namespace

// Only the null pointer is guarded; any other unreadable address is the caller's fault.
std::uint32_t bounded_length(const char* source, std::uint32_t limit)
{
    if (source == nullptr)
        return 0;
    std::uint32_t n = 0;
    // Byte by byte to the first aligned block; whole blocks only while they lie inside the limit.
    while (n < limit && reinterpret_cast<std::uintptr_t>(source + n) % sizeof(block) != 0) {
        if (source[n] == 0)
            return n;
        ++n;
    }
    while (limit - n >= sizeof(block)) {
        if (auto bits = zero_bits(source + n))
            return n + first_zero(bits);
        n += sizeof(block);
    }
    while (n < limit && source[n] != 0)
        ++n;
    return n;
}

namespace {

// bounded_length and a copy of what it measures in one pass: the bytes up to the first zero (at
// most `limit`) go to `out`, which has room for `limit` bytes. Reads as bounded_length reads;
// whole blocks are written, so bytes of the source past its zero may land in `out` after the text.
WHOLE_BLOCK_READ std::uint32_t copy_to_zero(char* out, const char* source, std::uint32_t limit)
{
    std::uint32_t n = 0;
    while (n < limit && reinterpret_cast<std::uintptr_t>(source + n) % sizeof(block) != 0) {
        if (source[n] == 0)
            return n;
        out[n] = source[n];
        ++n;
    }
    while (limit - n >= sizeof(block)) {
        block whole;
        std::memcpy(&whole, source + n, sizeof whole);
        std::memcpy(out + n, &whole, sizeof whole);
        if (auto bits = zero_bits(source + n))
            return n + first_zero(bits);
        n += sizeof(block);
    }
    while (n < limit && source[n] != 0) {
        out[n] = source[n];
        ++n;
    }
    return n;
}

} // namespace

std::uint32_t bounded_length16(const char16_t* source, std::uint32_t limit)
{
    std::uint32_t n = 0;
    while (n < limit && source[n] != 0)
        ++n;
    return n;
}

bool text_buffer::holds(const char* text) const
{
    const auto* at = reinterpret_cast<const std::uint8_t*>(text);
    return storage_.data != nullptr && at >= storage_.data && at < storage_.data + storage_.capacity;
}

void text_buffer::write_from(std::uint32_t position, const char* text, std::uint32_t n)
{
    // The source may live inside this very buffer, so copy it before the storage moves.
    if (n > 0 && holds(text)) {
        text_buffer copy;
        copy.set(text, n);
        write_from(position, copy.get_text(), n);
        return;
    }
    reserve(position + n + 1);
    // Out of memory: the block holds nothing now, so neither may the length claim anything.
    if (storage_.write_at(text, n, position) == nullptr) {
        length_ = 0;
        return;
    }
    length_ = position + n;
    storage_.write_at(nullptr, 1, length_);
}

void text_buffer::reserve(std::uint32_t need)
{
    if (storage_.size < need)
        storage_.set_size(need + 16);
    else if (storage_.size - need > 32)
        storage_.set_size(need);
}

const char* text_buffer::get_text()
{
    if (length_ == 0 || storage_.data == nullptr)
        return empty_text;
    return reinterpret_cast<const char*>(storage_.data);
}

void text_buffer::append(const char* text, std::uint32_t limit)
{
    write_from(length_, text, bounded_length(text, limit));
}

void text_buffer::set(const char* text, std::uint32_t limit)
{
    // A host hands the text with its length, mostly of about the size it had before: when the
    // room is already there the text is copied while its zero is looked for, one pass over it
    // instead of two, and the storage is then left as write_from leaves it.
    if (text != nullptr && limit < storage_.size && !holds(text)) {
        std::uint32_t n = copy_to_zero(reinterpret_cast<char*>(storage_.data), text, limit);
        reserve(n + 1);
        if (storage_.data == nullptr || storage_.size < n + 1) {
            length_ = 0;
            return;
        }
        length_ = n;
        storage_.data[n] = 0;
        return;
    }
    write_from(0, text, bounded_length(text, limit));
}

void text_buffer::set_bytes(const char* bytes, std::uint32_t count)
{
    write_from(0, bytes, count);
}

void text_buffer::swap_with(text_buffer& other)
{
    // Each buffer keeps its own growth policy: with different ones the text is copied.
    if (storage_.mode != other.storage_.mode) {
        copy_from(other);
        return;
    }
    std::swap(storage_.data, other.storage_.data);
    std::swap(storage_.capacity, other.storage_.capacity);
    std::swap(storage_.size, other.storage_.size);
    std::swap(length_, other.length_);
}

void text_buffer::copy_from(text_buffer& other)
{
    // The other buffer's length already counts its bytes up to the zero.
    write_from(0, other.get_text(), other.length());
}

void text_buffer::start_over(growth_mode mode)
{
    storage_.release();
    storage_.mode = mode;
    length_ = 0;
}

void text_buffer::truncate(std::uint32_t n)
{
    if (n >= length_)
        return;
    length_ = n;
    storage_.write_at(nullptr, 1, n);
    reserve(n + 1);
}

std::uint32_t text_buffer::length()
{
    return length_;
}

heap_text::~heap_text()
{
    platform::heap_free(copy_);
}

void heap_text::assign(const char* source, std::uint32_t limit)
{
    std::uint32_t n = bounded_length(source, limit);
    if (n == 0) {
        platform::heap_free(copy_);
        copy_ = nullptr;
        return;
    }
    // The same text again (a path written to once more) keeps its copy as it is.
    if (copy_ != nullptr && std::strncmp(copy_, source, n) == 0 && copy_[n] == 0)
        return;
    if (copy_ != nullptr && source >= copy_ && source <= copy_ + std::strlen(copy_)) {
        heap_text temp;
        temp.assign(source, n);
        char* keep = copy_;
        copy_ = temp.copy_;
        temp.copy_ = keep;
        return;
    }
    char* grown = static_cast<char*>(platform::heap_resize(copy_, static_cast<std::size_t>(n) + 1));
    if (grown == nullptr) {
        platform::heap_free(copy_);
        copy_ = nullptr;
        return;
    }
    std::memcpy(grown, source, n);
    grown[n] = 0;
    copy_ = grown;
}

} // namespace scribbet

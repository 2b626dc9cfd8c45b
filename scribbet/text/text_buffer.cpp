#include "text/text_buffer.h"

#include <cstring>

#include "platform.h"

namespace scribbet {

namespace {
const char empty_text[1] = {0};
}

// Only the null pointer is guarded; any other unreadable address is the caller's fault.
std::uint32_t bounded_length(const char* source, std::uint32_t limit)
{
    if (source == nullptr)
        return 0;
    // The library's search reads many bytes at a time. It goes in slices so that no end address
    // is ever formed past what the limit allows (a limit of all ones would wrap on 32 bits).
    constexpr std::uint32_t slice = 1u << 16;
    std::uint32_t n = 0;
    while (n < limit) {
        std::uint32_t step = limit - n < slice ? limit - n : slice;
        if (const void* zero = std::memchr(source + n, 0, step))
            return n + static_cast<std::uint32_t>(static_cast<const char*>(zero) - (source + n));
        n += step;
    }
    return n;
}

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
    write_from(0, text, bounded_length(text, limit));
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

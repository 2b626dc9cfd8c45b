#pragma once
// The component's zero-terminated, growable UTF-8 text, and the one-pointer owned copy.
#include <cstdint>

#include "tessaphon/text_buffer_table.h"
#include "text/mem_block.h"

namespace scribbet {

using tessaphon::no_limit;

// Bytes before the first zero, at most `limit`. A null source reads as empty.
std::uint32_t bounded_length(const char* source, std::uint32_t limit);
// The same rule over 16-bit units.
std::uint32_t bounded_length16(const char16_t* source, std::uint32_t limit);

class text_buffer final : public tessaphon::text_buffer {
public:
    text_buffer() = default;
    explicit text_buffer(const char* text) { set(text, no_limit); }
    explicit text_buffer(growth_mode mode) : storage_(mode) {}
    text_buffer(const text_buffer&) = delete;
    text_buffer& operator=(const text_buffer&) = delete;
    ~text_buffer() = default;

    const char* get_text() override;
    void append(const char* text, std::uint32_t limit) override;
    void set(const char* text, std::uint32_t limit) override;
    void truncate(std::uint32_t length) override;
    std::uint32_t length() override;

    // The `count` bytes at `bytes` as they are, zeros among them, and a terminator after them: for
    // contents that are not text (an image a writer copies), which length() then counts whole.
    // `bytes` lies outside this buffer.
    void set_bytes(const char* bytes, std::uint32_t count);
    // Copy of another buffer's text: the same as set(other's text, no limit).
    void copy_from(text_buffer& other);
    // This buffer's text and storage for the other's: no byte is copied. With different growth
    // modes the other's text is copied into this one instead, and the other keeps it.
    void swap_with(text_buffer& other);
    // Empty, its storage given back, growing in `mode` steps from now on: as a buffer just made
    // with that mode.
    void start_over(growth_mode mode);
    const mem_block& storage() const { return storage_; }

private:
    void reserve(std::uint32_t need);
    // True when `text` points into this buffer's own storage.
    bool holds(const char* text) const;
    // Writes `n` bytes of `text` at `position` (at most the length), then the terminating zero;
    // the text ends there.
    void write_from(std::uint32_t position, const char* text, std::uint32_t n);

    mem_block storage_;
    std::uint32_t length_ = 0;
};

// One owned heap copy of a text; none reads as "".
class heap_text {
public:
    heap_text() = default;
    heap_text(const heap_text&) = delete;
    heap_text& operator=(const heap_text&) = delete;
    ~heap_text();

    void assign(const char* source, std::uint32_t limit);
    const char* get() const { return copy_ ? copy_ : ""; }
    bool is_set() const { return copy_ != nullptr; }

private:
    char* copy_ = nullptr;
};

} // namespace scribbet

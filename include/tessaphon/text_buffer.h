#pragma once
// The five-slot text table. The host, its UTF-8 window library and the component all fill texts
// through it, so the slot order is fixed. Whoever constructs a text object destroys it; neither
// side ever takes ownership of the other's texts. Main thread only.
#include <cstdint>

namespace tessaphon {

class text_buffer {
public:
    // Zero-terminated UTF-8 text, never null; valid until the next changing call.
    virtual const char* get_text() = 0;
    // Adds the source up to its zero or `limit` bytes (all ones: no limit).
    virtual void append(const char* text, std::uint32_t limit) = 0;
    // Replaces the content with the source up to its zero or `limit` bytes.
    virtual void set(const char* text, std::uint32_t limit) = 0;
    // Shortens to `length` bytes; a length at or past the end changes nothing.
    virtual void truncate(std::uint32_t length) = 0;
    // Bytes of text, without the terminating zero.
    virtual std::uint32_t length() = 0;

protected:
    ~text_buffer() = default;
};

// The host's own text objects have the same table.
using host_text = text_buffer;

constexpr std::uint32_t no_limit = 0xFFFFFFFFu;

} // namespace tessaphon

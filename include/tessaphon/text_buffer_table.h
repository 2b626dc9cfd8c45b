#pragma once
// The five-slot text table. The host, its UTF-8 window library and the component all fill texts
// through it, so the slot order is fixed (from 1: not a service). Whoever constructs a text object
// destroys it; neither side ever takes ownership of the other's texts, and a text lent for a call
// is not kept after it.
#include <cstdint>

namespace tessaphon {

class text_buffer {
public:
    // Caller: whoever was lent the text, main thread. Zero-terminated UTF-8, never null, owned by
    // the text and valid until its next changing call.
    virtual const char* get_text() = 0;
    // Caller: whoever was lent the text, main thread. Adds the source up to its zero or `limit`
    // bytes (all ones: no limit); the source is copied.
    virtual void append(const char* text, std::uint32_t limit) = 0;
    // Caller: whoever was lent the text, main thread. Replaces the content with a copy of the
    // source up to its zero or `limit` bytes.
    virtual void set(const char* text, std::uint32_t limit) = 0;
    // Caller: whoever was lent the text, main thread. Shortens to `length` bytes; a length at or
    // past the end changes nothing.
    virtual void truncate(std::uint32_t length) = 0;
    // Caller: whoever was lent the text, main thread. Bytes of text, without the terminating zero.
    virtual std::uint32_t length() = 0;

protected:
    ~text_buffer() = default;
};

// The host's own text objects have the same table.
using host_text = text_buffer;

// A limit of all ones: up to the terminating zero.
constexpr std::uint32_t no_limit = 0xFFFFFFFFu;

} // namespace tessaphon

// A host-side text for the formatter-alone runs of both benchmark programs: the bounded length is
// found with memchr, as a host would, so the reference does not pay a byte-by-byte copy; the
// string keeps its capacity between calls.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "tessaphon/text_buffer_table.h"

namespace bench {

class string_text final : public tessaphon::text_buffer {
public:
    const char* get_text() override { return text_.c_str(); }
    void append(const char* text, std::uint32_t limit) override { text_.append(text, bounded(text, limit)); }
    void set(const char* text, std::uint32_t limit) override { text_.assign(text, bounded(text, limit)); }
    void truncate(std::uint32_t length) override
    {
        if (length < text_.size())
            text_.resize(length);
    }
    std::uint32_t length() override { return static_cast<std::uint32_t>(text_.size()); }
    const std::string& text() const { return text_; }

private:
    static std::size_t bounded(const char* text, std::uint32_t limit)
    {
        if (text == nullptr)
            return 0;
        const void* zero = std::memchr(text, 0, limit);
        return zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : limit;
    }
    std::string text_;
};

} // namespace bench

#pragma once
// A text object backed by a std::string, as a host writes one: the host's own texts, and those its
// tests and benchmarks hand to the component. The bounded length is found with the library's
// searches, not byte by byte, so a benchmark's reference pays no more than a host would; the
// string keeps its capacity between calls.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "tessaphon/text_buffer_table.h"

namespace tessaphon_host {

class string_text final : public tessaphon::text_buffer {
public:
    string_text() = default;
    explicit string_text(std::string initial) : text(std::move(initial)) {}

    const char* get_text() noexcept override { return text.c_str(); }
    void append(const char* source, std::uint32_t limit) noexcept override
    {
        if (std::size_t n = bounded(source, limit); n > 0)
            text.append(source, n);
    }
    // The source may point into this very text, which assign allows.
    void set(const char* source, std::uint32_t limit) noexcept override
    {
        if (std::size_t n = bounded(source, limit); n > 0)
            text.assign(source, n);
        else
            text.clear();
    }
    void truncate(std::uint32_t length) noexcept override
    {
        if (length < text.size())
            text.resize(length);
    }
    std::uint32_t length() noexcept override { return static_cast<std::uint32_t>(text.size()); }

    std::string text;

private:
    // Bytes before the first zero, at most `limit`; a null source reads as empty.
    static std::size_t bounded(const char* source, std::uint32_t limit)
    {
        if (source == nullptr)
            return 0;
        if (limit == tessaphon::no_limit)
            return std::strlen(source);
        const void* zero = std::memchr(source, 0, limit);
        return zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - source) : limit;
    }
};

} // namespace tessaphon_host

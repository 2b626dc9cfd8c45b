#pragma once
// Growable raw bytes with a growth policy fixed by the owner before first use.
#include <cstdint>

namespace scribbet {

enum class growth_mode : std::int32_t {
    exact = 0,          // capacity follows the size exactly
    pow2_fit = 1,       // power-of-two steps, shrinking when less than half is used
    pow2_grow_only = 2, // power-of-two steps, never shrinks, keeps storage at size 0
};

struct mem_block {
    std::uint8_t* data = nullptr;
    std::uint32_t capacity = 0;
    std::uint32_t size = 0;
    growth_mode mode = growth_mode::exact;

    mem_block() = default;
    explicit mem_block(growth_mode m) : mode(m) {}
    mem_block(const mem_block&) = delete;
    mem_block& operator=(const mem_block&) = delete;
    ~mem_block();

    // Applies the growth policy, then size = n. When memory runs out the block holds nothing.
    std::uint8_t* set_size(std::uint32_t n);
    // Copies count bytes (zeros when source is null) at position, growing the block if needed.
    std::uint8_t* write_at(const void* source, std::uint32_t count, std::uint32_t position);
    void append_bytes(const void* source, std::uint32_t count) { write_at(source, count, size); }
    // Gives the storage back whatever the mode: no storage, capacity 0, size 0.
    void release();
};

} // namespace scribbet

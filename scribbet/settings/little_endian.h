#pragma once
// The 32-bit little-endian numbers of the settings block, whatever the byte order of the machine.
#include <cstdint>

namespace scribbet {

struct le32_bytes {
    std::uint8_t bytes[4];
};

inline le32_bytes to_le32(std::uint32_t value)
{
    return {{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
             static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)}};
}

// Reads four bytes at `at`.
inline std::uint32_t from_le32(const std::uint8_t* at)
{
    return at[0] | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) | (std::uint32_t{at[3]} << 24);
}

} // namespace scribbet

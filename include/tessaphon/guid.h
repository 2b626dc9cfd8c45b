#pragma once
// Class and type identifiers as the host spells them: the standard 16-byte GUID layout, so that on
// Windows a guid is layout-compatible with the system's GUID.
#include <cstdint>
#include <cstring>

namespace tessaphon {

struct guid {
    std::uint32_t d1;
    std::uint16_t d2;
    std::uint16_t d3;
    std::uint8_t d4[8];
};
static_assert(sizeof(guid) == 16, "guid is 16 bytes");

// Identifiers are compared byte for byte, never field by field.
inline bool operator==(const guid& a, const guid& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool operator!=(const guid& a, const guid& b)
{
    return !(a == b);
}

} // namespace tessaphon

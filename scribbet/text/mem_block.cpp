#include "text/mem_block.h"

#include <cstddef>
#include <cstring>

#include "platform.h"

namespace scribbet {

mem_block::~mem_block()
{
    platform::heap_free(data);
}

void mem_block::release()
{
    platform::heap_free(data);
    data = nullptr;
    capacity = 0;
    size = 0;
}

std::uint8_t* mem_block::set_size(std::uint32_t n)
{
    if (n == 0) {
        if (mode != growth_mode::pow2_grow_only) {
            platform::heap_free(data);
            data = nullptr;
            capacity = 0;
        }
        size = 0;
        return data;
    }
    std::uint64_t s = n;
    if (mode != growth_mode::exact) {
        s = capacity == 0 ? 1 : capacity;
        while (s < n)
            s *= 2;
        if (mode == growth_mode::pow2_fit)
            while (s / 2 > n)
                s /= 2;
        // Past 2^31 doubling no longer fits 32 bits; the exact size is the only room left.
        if (s > 0xFFFFFFFFu)
            s = n;
    }
    if (s != capacity) {
        void* grown = platform::heap_resize(data, static_cast<std::size_t>(s));
        if (grown == nullptr) {
            platform::heap_free(data);
            data = nullptr;
            capacity = 0;
            size = 0;
            return nullptr;
        }
        data = static_cast<std::uint8_t*>(grown);
        capacity = static_cast<std::uint32_t>(s);
    }
    size = n;
    return data;
}

std::uint8_t* mem_block::write_at(const void* source, std::uint32_t count, std::uint32_t position)
{
    std::uint64_t end = static_cast<std::uint64_t>(position) + count;
    if (end > 0xFFFFFFFFu)
        return nullptr;
    if (size < end)
        set_size(static_cast<std::uint32_t>(end));
    if (data == nullptr || capacity < end)
        return nullptr;
    if (count > 0) {
        if (source != nullptr)
            std::memmove(data + position, source, count);
        else
            std::memset(data + position, 0, count);
    }
    return data + position;
}

} // namespace scribbet

#pragma once
// Collects one setting's data: for a save, and for copying a value from one setting to another of
// the same kind without knowing which kind it is.
#include <cstdint>

#include "settings/setting.h"
#include "text/mem_block.h"

namespace scribbet {

// The block only grows, so one sink serves setting after setting with a few allocations at most.
class value_sink final : public byte_sink {
public:
    std::uint32_t write(const void* bytes, std::uint32_t count) override
    {
        block_.append_bytes(bytes, count);
        return count;
    }
    void empty() { block_.set_size(0); }
    const std::uint8_t* data() const { return block_.data; }
    std::uint32_t size() const { return block_.size; }

private:
    mem_block block_{growth_mode::pow2_grow_only};
};

} // namespace scribbet

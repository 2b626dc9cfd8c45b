// Stored settings come from a profile on disk that may be damaged or hand-edited. Loading any bytes
// must be safe, and whatever was loaded must survive a save and a second load unchanged: a block
// written by save reads back to the very same values.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "settings/settings_blob.h"
#include "tessaphon/settings_writer.h"

namespace {

class collecting_writer final : public tessaphon::settings_writer {
public:
    std::uint32_t write(const void* bytes, std::uint32_t count) override
    {
        const auto* p = static_cast<const std::uint8_t*>(bytes);
        block.insert(block.end(), p, p + count);
        return count;
    }
    std::vector<std::uint8_t> block;
};

std::vector<std::uint8_t> load_then_save(const std::uint8_t* bytes, std::size_t size)
{
    scribbet::reset_settings();
    scribbet::load_settings(bytes, static_cast<std::int32_t>(size));
    collecting_writer writer;
    scribbet::save_settings(writer);
    return writer.block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    // An exactly sized copy, so that reading one byte past the block is caught.
    std::uint8_t* block = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
    if (size > 0)
        std::memcpy(block, data, size);

    std::vector<std::uint8_t> first = load_then_save(block, size);
    std::free(block);
    std::vector<std::uint8_t> second = load_then_save(first.data(), first.size());
    if (first != second)
        std::abort();
    return 0;
}

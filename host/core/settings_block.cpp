// The component's stored settings block as the host sees it: records of (key length, key, data
// length, data), little-endian lengths, nothing else.
#include <cstring>

#include "core/settings_block.h"

namespace tessaphon_host {

namespace {
bool read_length(const std::vector<std::uint8_t>& block, std::size_t at, std::int32_t& out)
{
    if (block.size() < at || block.size() - at < 4)
        return false;
    std::uint32_t v = static_cast<std::uint32_t>(block[at]) | static_cast<std::uint32_t>(block[at + 1]) << 8 |
                      static_cast<std::uint32_t>(block[at + 2]) << 16 | static_cast<std::uint32_t>(block[at + 3]) << 24;
    std::memcpy(&out, &v, 4);
    return true;
}

void write_length(std::vector<std::uint8_t>& out, std::size_t n)
{
    std::uint32_t v = static_cast<std::uint32_t>(n);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
} // namespace

std::vector<settings_record> parse_settings_block(const std::vector<std::uint8_t>& block, bool* complete)
{
    std::vector<settings_record> out;
    std::size_t p = 0;
    bool clean = true;
    while (p < block.size()) {
        std::int32_t n = 0, d = 0;
        if (!read_length(block, p, n) || n <= 0 || block.size() - p - 4 < static_cast<std::size_t>(n)) {
            clean = false;
            break;
        }
        std::size_t key_at = p + 4;
        std::size_t data_len_at = key_at + static_cast<std::size_t>(n);
        if (!read_length(block, data_len_at, d) || d < 0 ||
            block.size() - data_len_at - 4 < static_cast<std::size_t>(d)) {
            clean = false;
            break;
        }
        settings_record r;
        r.key.assign(reinterpret_cast<const char*>(block.data() + key_at), static_cast<std::size_t>(n));
        auto data_at = block.begin() + static_cast<std::ptrdiff_t>(data_len_at + 4);
        r.data.assign(data_at, data_at + d);
        out.push_back(std::move(r));
        p = data_len_at + 4 + static_cast<std::size_t>(d);
    }
    if (complete != nullptr)
        *complete = clean;
    return out;
}

std::vector<std::uint8_t> make_settings_block(const std::vector<settings_record>& records)
{
    std::vector<std::uint8_t> out;
    for (const settings_record& r : records) {
        write_length(out, r.key.size());
        out.insert(out.end(), r.key.begin(), r.key.end());
        write_length(out, r.data.size());
        out.insert(out.end(), r.data.begin(), r.data.end());
    }
    return out;
}

} // namespace tessaphon_host

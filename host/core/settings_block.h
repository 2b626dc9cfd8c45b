#pragma once
// The settings block a component hands the host to keep, as records (key, data), and back.
#include <cstdint>
#include <string>
#include <vector>

namespace tessaphon_host {

struct settings_record {
    std::string key;
    std::vector<std::uint8_t> data;
};
// Stops at the first damaged record, as the component does; `complete` tells whether it reached
// the end cleanly.
std::vector<settings_record> parse_settings_block(const std::vector<std::uint8_t>& block, bool* complete = nullptr);
std::vector<std::uint8_t> make_settings_block(const std::vector<settings_record>& records);

} // namespace tessaphon_host

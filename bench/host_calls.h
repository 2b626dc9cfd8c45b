#pragma once
// What both benchmark hosts ask of the loaded component: a setting changed as the host would hand
// over a stored block, and an update whose extra fields for the formatter are kept.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/host_app.h"
#include "tessaphon/menu_command_service.h"

namespace bench {

inline void load_setting(tessaphon_host::host_app& app, const std::string& key, std::vector<std::uint8_t> data)
{
    auto block = tessaphon_host::make_settings_block({{key, std::move(data)}});
    app.link()->load_settings(block.data(), static_cast<std::int32_t>(block.size()));
}
inline void load_setting(tessaphon_host::host_app& app, const std::string& key, std::int32_t value)
{
    auto u = static_cast<std::uint32_t>(value);
    load_setting(app, key,
                 std::vector<std::uint8_t>{static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                                           static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)});
}
inline void load_setting(tessaphon_host::host_app& app, const std::string& key, const std::string& text)
{
    load_setting(app, key, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The extra fields the component hands the formatter in one update (the menu command), with two
// zero bytes after them.
inline std::string fields_of_update(tessaphon_host::host_app& app, tessaphon::menu_command* menu)
{
    app.keep_extra_fields(true);
    menu->run_single_command();
    app.keep_extra_fields(false);
    std::string fields = app.last_extra_fields();
    fields.append(2, '\0');
    return fields;
}

} // namespace bench

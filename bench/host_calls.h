#pragma once
// What both benchmark hosts ask of the loaded component: a setting changed as the host would hand
// over a stored block, an update whose extra fields for the formatter are kept, and a formatter
// that only copies a fixed text.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/host_app.h"
#include "tessaphon/menu_command_service.h"

namespace bench {

inline void load_setting(tessaphon_host::host_app& app, const std::string& key, std::vector<std::uint8_t> data)
{
    auto block = tessaphon_host::make_settings_block({{key, std::move(data)}});
    app.components().link()->load_settings(block.data(), static_cast<std::int32_t>(block.size()));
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
    // Keeps the entries it is handed (without the list's closing zero) and lets the script run.
    struct field_keeper final : tessaphon_host::title_hook {
        std::string kept;
        bool format(const tessaphon_host::track&, const char*, const char* fields, tessaphon::text_buffer*) override
        {
            const char* p = fields != nullptr ? fields : "";
            while (*p != 0)
                p += std::strlen(p) + 1;
            kept.assign(fields != nullptr ? fields : "",
                        static_cast<std::size_t>(p - (fields != nullptr ? fields : "")));
            return false;
        }
    } keeper;
    app.player().set_title_hook(&keeper);
    menu->run_single_command();
    app.player().set_title_hook(nullptr);
    std::string fields = keeper.kept;
    fields.append(2, '\0');
    return fields;
}

// While `text` is set, every format_title only copies it into the result (no script is run), so a
// writer's own cost can be set against the file system alone; null gives the real formatter back.
inline void copy_fixed_title(tessaphon_host::host_app& app, const std::string* text)
{
    struct fixed_title final : tessaphon_host::title_hook {
        std::string text;
        bool format(const tessaphon_host::track&, const char*, const char*, tessaphon::text_buffer* out) override
        {
            out->set(text.data(), static_cast<std::uint32_t>(text.size()));
            return true;
        }
    };
    static fixed_title hook;
    if (text != nullptr)
        hook.text = *text;
    app.player().set_title_hook(text != nullptr ? &hook : nullptr);
}

} // namespace bench

#pragma once
#include "frame/component_services.h"
#include "frame/registry.h"

namespace scribbet {

// "Scribbet/Write text file now": a single-command list answered through the table.
class menu_command_object final : public counted<tessaphon::menu_command> {
public:
    std::int32_t reserved4(std::int32_t) noexcept override;
    std::int32_t reserved5() noexcept override;
    std::int32_t command_count() noexcept override;
    const char* command_path_at(std::int32_t index) noexcept override;
    bool copy_command_path(std::int32_t index, void*, tessaphon::text_buffer* out, void*) noexcept override;
    void run_command(std::int32_t index, void*, void*) noexcept override;
    bool command_flag(std::int32_t index, void*, void*) noexcept override;
    void run_command_at(std::int32_t index) noexcept override;
    bool command_flag_at(std::int32_t index) noexcept override;
    bool single_command_flag() noexcept override;
    const char* single_command_path() noexcept override;
    void run_single_command() noexcept override;
};

} // namespace scribbet

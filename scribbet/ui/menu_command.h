#pragma once
// The host menu command "Scribbet/Write text file now". Called by the host on its main thread.
#include "frame/registry.h"
#include "tessaphon/menu_command_service.h"

namespace scribbet {

// The generic layer: answers the host's questions about a list of commands as a list of one
// command at index 0. It reaches the command itself, and its own operations, only through the
// table, so a concrete command supplies just a path and an action.
class single_command_list : public counted<tessaphon::menu_command_defaults> {
public:
    std::int32_t reserved4(std::int32_t) noexcept override { return 1; }
    std::int32_t command_count() noexcept override { return 1; }
    const char* command_path_at(std::int32_t index) noexcept override;
    // False, with `out` untouched, for an index outside the list or a command without a path.
    bool copy_command_path(std::int32_t index, void*, tessaphon::text_buffer* out, void*) noexcept override;
    void run_command(std::int32_t index, void*, void*) noexcept override;
    bool command_flag(std::int32_t index, void*, void*) noexcept override;
    void run_command_at(std::int32_t index) noexcept override;
    bool command_flag_at(std::int32_t index) noexcept override;
    bool single_command_flag() noexcept override { return false; }

protected:
    single_command_list() = default;
    ~single_command_list() = default;
};

// The concrete command: writes the output file at once, whatever the main switch and the change
// check would say.
class menu_command_object final : public single_command_list {
public:
    const char* single_command_path() noexcept override { return "Scribbet/Write text file now"; }
    void run_single_command() noexcept override;
};

} // namespace scribbet

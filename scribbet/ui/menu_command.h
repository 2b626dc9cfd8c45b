#pragma once
// The host menu command "Scribbet/Write text file now". Called by the host on its main thread.
#include "frame/host_entries.h"

namespace scribbet {

// The generic layer: answers the host's questions about a list of commands as a list of one
// command at index 0. It reaches the command itself, and its own operations, only through the
// table, so a concrete command supplies just a path and an action.
class single_command_list : public menu_command_entry {
protected:
    single_command_list() = default;
    ~single_command_list() = default;

    std::int32_t first_reserved(std::int32_t) override { return 1; }
    std::int32_t count() override { return 1; }
    const char* path_at(std::int32_t index) override;
    // False, with `out` untouched, for an index outside the list or a command without a path.
    bool copy_path(std::int32_t index, tessaphon::text_buffer* out) override;
    void run(std::int32_t index) override;
    bool flag(std::int32_t index) override;
    void run_at(std::int32_t index) override;
    bool flag_at(std::int32_t index) override;
    bool single_flag() override { return false; }
};

// The concrete command: writes the output file at once, whatever the main switch and the change
// check would say.
class menu_command_object final : public single_command_list {
    const char* single_path() override { return "Scribbet/Write text file now"; }
    void run_single() override;
};

} // namespace scribbet

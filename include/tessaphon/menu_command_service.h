#pragma once
// Commands the component adds to the host's menus.
#include <cstdint>

#include "tessaphon/service_object.h"
#include "tessaphon/text_buffer_table.h"

namespace tessaphon {

// Implemented by the component, registered under menu_command_class; the object lives from
// library load to unload. The unnamed pointer arguments are not read.
class menu_command : public service_object {
public:
    // Caller: the host, main thread. Unnamed by the host; the component overrides it to answer 1.
    virtual std::int32_t reserved4(std::int32_t unused) = 0;
    // Caller: the host, main thread. Unnamed by the host; the component answers 0.
    virtual std::int32_t reserved5() = 0;
    // Caller: the host, main thread. Number of commands, indexed from 0.
    virtual std::int32_t command_count() = 0;
    // Caller: the host, main thread. "Submenu/Command" for a valid index, else null. Static text,
    // owned by the component.
    virtual const char* command_path_at(std::int32_t index) = 0;
    // Caller: the host, main thread. Sets `out` (the host's, lent for the call) to the command's
    // path; false, with `out` untouched, when there is none.
    virtual bool copy_command_path(std::int32_t index, void* unused1, text_buffer* out, void* unused2) = 0;
    // Caller: the host, main thread. Runs the command at `index`.
    virtual void run_command(std::int32_t index, void* unused1, void* unused2) = 0;
    // Caller: the host, main thread. The command's flag at `index`; false outside the list.
    virtual bool command_flag(std::int32_t index, void* unused1, void* unused2) = 0;
    // Caller: the host, main thread. Runs the command at `index`, as run_command.
    virtual void run_command_at(std::int32_t index) = 0;
    // Caller: the host, main thread. The flag at `index`, as command_flag.
    virtual bool command_flag_at(std::int32_t index) = 0;
    // Caller: the host, main thread. The single command's flag.
    virtual bool single_command_flag() = 0;
    // Caller: the host, main thread. The single command's "Submenu/Command" path, static text
    // owned by the component.
    virtual const char* single_command_path() = 0;
    // Caller: the host, main thread. Runs the single command.
    virtual void run_single_command() = 0;

protected:
    ~menu_command() = default;
};

// The unnamed slots of menu_command, doing nothing and answering 0, for an implementer that writes
// only the slots it uses.
class menu_command_defaults : public menu_command {
public:
    std::int32_t reserved4(std::int32_t /*unused*/) override { return 0; }
    std::int32_t reserved5() override { return 0; }

protected:
    ~menu_command_defaults() = default;
};

} // namespace tessaphon

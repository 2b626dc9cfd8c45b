#include "ui/menu_command.h"

#include "engine/update_cycle.h"

namespace scribbet {

const char* single_command_list::path_at(std::int32_t index)
{
    return index == 0 ? single_command_path() : nullptr;
}

bool single_command_list::copy_path(std::int32_t index, tessaphon::text_buffer* out)
{
    if (index < 0 || index >= command_count())
        return false;
    const char* path = command_path_at(index);
    if (path == nullptr || out == nullptr)
        return false;
    out->set(path, tessaphon::no_limit);
    return true;
}

void single_command_list::run(std::int32_t index)
{
    run_command_at(index);
}

bool single_command_list::flag(std::int32_t index)
{
    return command_flag_at(index);
}

void single_command_list::run_at(std::int32_t index)
{
    if (index == 0)
        run_single_command();
}

bool single_command_list::flag_at(std::int32_t index)
{
    return index == 0 ? single_command_flag() : false;
}

void menu_command_object::run_single()
{
    refresh_output(0);
}

} // namespace scribbet

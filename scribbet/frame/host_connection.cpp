#include "frame/host_connection.h"

#include "frame/registry.h"
#include "settings/settings_blob.h"

namespace scribbet {

namespace {
tessaphon::host_callback* host_callback_ptr = nullptr;
tessaphon::instance module_instance_handle = nullptr;
} // namespace

tessaphon::host_callback* host()
{
    return host_callback_ptr;
}
tessaphon::instance module_instance()
{
    return module_instance_handle;
}
const char* module_name()
{
    return module_name_copy.get();
}

tessaphon::window main_window()
{
    return host_callback_ptr != nullptr ? host_callback_ptr->get_main_window() : nullptr;
}

void connect_host(tessaphon::host_callback* callback, tessaphon::instance module)
{
    host_callback_ptr = callback;
    module_instance_handle = module;
}

std::int32_t link_table::version()
{
    return tessaphon::contract_version;
}

tessaphon::service_entry* link_table::services()
{
    return service_list_head;
}

void link_table::save(tessaphon::settings_writer* writer)
{
    if (writer != nullptr)
        scribbet::save_settings(*writer);
}

void link_table::load(const void* bytes, std::int32_t length)
{
    scribbet::load_settings(bytes, length);
}

void link_table::reset()
{
    scribbet::reset_settings();
}

void link_table::name_module(const char* first, const char* second)
{
    // The first name is the host's business; only the second is the console source.
    (void)first;
    module_name_copy.assign(second, tessaphon::no_limit);
}

void link_table::take_host_flag(bool) {}

} // namespace scribbet

#pragma once
// The component's connection to its host: the callback object and module instance the export
// receives, the module name the host sets later, and the host_link table handed back. Main
// thread only.
#include "tessaphon/host_callback.h"
#include "tessaphon/host_link.h"
#include "tessaphon/window.h"
#include "text/text_buffer.h"

namespace scribbet {

tessaphon::host_callback* host();
tessaphon::instance module_instance();
// The console source; "" until the host names the module.
const char* module_name();
// The host's main window, or none without a host.
tessaphon::window main_window();
// Kept until unload; the export calls this before anything else.
void connect_host(tessaphon::host_callback* callback, tessaphon::instance module);

// The host_link table, defined with the other statics.
class link_table final : public tessaphon::host_link {
public:
    std::int32_t interface_version() noexcept override;
    tessaphon::service_entry* get_services() noexcept override;
    void save_settings(tessaphon::settings_writer* writer) noexcept override;
    void load_settings(const void* bytes, std::int32_t length) noexcept override;
    void reset_settings() noexcept override;
    void set_module_names(const char* first, const char* second) noexcept override;
    void set_host_flag(bool flag) noexcept override;
};

extern link_table host_link_table;
extern heap_text module_name_copy;

} // namespace scribbet

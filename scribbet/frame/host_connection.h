#pragma once
// The component's connection to its host: the callback object and module instance the export
// receives, the module name the host sets later, and the host_link table handed back. Main
// thread only.
#include "frame/host_entries.h"
#include "tessaphon/host_callback.h"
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
class link_table final : public host_link_entry {
    std::int32_t version() override;
    tessaphon::service_entry* services() override;
    void save(tessaphon::settings_writer* writer) override;
    void load(const void* bytes, std::int32_t length) override;
    void reset() override;
    void name_module(const char* first, const char* second) override;
    void take_host_flag(bool flag) override;
};

extern link_table host_link_table;
extern heap_text module_name_copy;

} // namespace scribbet

#include "console_host.h"

#include <cstdlib>
#include <cstring>

#include "engine/output_file.h"
#include "engine/update_cycle.h"
#include "frame/host_connection.h"
#include "frame/host_lookup.h"
#include "settings/settings_blob.h"
#include "utf8api/utf8api_options.h"

extern "C" tessaphon::host_link* tessaphon_get_interface(tessaphon::host_callback* callback,
                                                         tessaphon::instance module);

namespace reliability {

namespace {
bool same_guid(const tessaphon::guid& a, const tessaphon::guid& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

tessaphon::service_object* console_host::enumerate_instances(const tessaphon::guid* cls, std::int32_t index)
{
    if (cls == nullptr || index != 0 || !same_guid(*cls, tessaphon::log_service_class))
        return nullptr;
    console_.add_ref();
    return &console_;
}

void console_host::console::log(std::int32_t severity, const char* message, const char* /*source*/)
{
    host_.messages.push_back({severity, message != nullptr ? message : ""});
}

std::vector<std::int32_t> console_host::error_codes() const
{
    std::vector<std::int32_t> codes;
    for (const console_message& m : messages)
        codes.push_back(m.text.rfind("error ", 0) == 0 ? std::atoi(m.text.c_str() + 6) : -1);
    return codes;
}

component_session::component_session(console_host& host)
{
    using namespace scribbet;
    stop_timer();
    tessaphon_get_interface(&host, nullptr);
    host_link_table.set_module_names("scribbet.dll", "scribbet_reliability");
    forget_host_services();
    reset_settings();
    utf8api_set_unicode(1);
    output_text.set("", no_limit);
    last_written_text.set("", no_limit);
    // As a fresh process would: the notes said once per process may come again.
    forget_held_write_notes();
}

component_session::~component_session()
{
    scribbet::stop_timer();
    scribbet::forget_host_services();
    tessaphon_get_interface(nullptr, nullptr);
}

} // namespace reliability

#pragma once
// What the component's export returns: its table of entry operations.
#include <cstdint>

#include "tessaphon/service_entry.h"
#include "tessaphon/settings_writer.h"

namespace tessaphon {

// The version this contract describes: the component answers it from interface_version(), and a
// host refuses a component that answers anything else.
constexpr std::int32_t contract_version = 29;

// Implemented and owned by the component, alive until unload, and not reference counted. Its
// slots count from 1.
class host_link {
public:
    // Caller: the host, main thread, after the export. Returns contract_version.
    virtual std::int32_t interface_version() = 0;
    // Caller: the host, main thread. Head of the service registry (the entry registered last). The
    // nodes stay the component's.
    virtual service_entry* get_services() = 0;
    // Caller: the host, main thread. Writes every setting as a run of records through several
    // write() calls. The writer is lent for this call only.
    virtual void save_settings(settings_writer* writer) = 0;
    // Caller: the host, main thread, before the start/stop services are started, since they read
    // the settings. Applies a stored block, which stays the host's and is read during the call
    // only; stops silently at the first damaged record.
    virtual void load_settings(const void* bytes, std::int32_t length) = 0;
    // Caller: the host, main thread. Every setting back to its default.
    virtual void reset_settings() = 0;
    // Caller: the host, main thread. The component copies the second text as its module name (the
    // console source); the first is unused. Both stay the host's.
    virtual void set_module_names(const char* first, const char* second) = 0;
    // Caller: the host, main thread. Accepted and ignored.
    virtual void set_host_flag(bool flag) = 0;

protected:
    ~host_link() = default;
};

} // namespace tessaphon

#pragma once
// What the export returns: the component's table of entry operations, and the host's writer that
// receives the settings block.
#include <cstdint>

#include "frame/service.h"

namespace tessaphon {

// The host's sink for the settings block. Only its first slot is called.
class settings_writer {
public:
    // Takes `count` bytes; the component does not look at the result.
    virtual std::uint32_t write(const void* bytes, std::uint32_t count) = 0;

protected:
    ~settings_writer() = default;
};

// Called by the host on its main thread, after the export. Nothing here is reference counted.
class host_link {
public:
    // Always 29.
    virtual std::int32_t interface_version() = 0;
    // Head of the service registry (the last entry registered).
    virtual service_entry* get_services() = 0;
    // Writes every setting as a run of records through several write() calls.
    virtual void save_settings(settings_writer* writer) = 0;
    // Applies a stored block; stops silently at the first damaged record. Must come before the
    // start/stop services are started, since they read the settings.
    virtual void load_settings(const void* bytes, std::int32_t length) = 0;
    // Every setting back to its default.
    virtual void reset_settings() = 0;
    // The second text becomes the component's module name (the console source); the first is unused.
    virtual void set_module_names(const char* first, const char* second) = 0;
    // Accepted and ignored.
    virtual void set_host_flag(bool flag) = 0;

protected:
    ~host_link() = default;
};

} // namespace tessaphon

extern "C" {
// The component's one export, cdecl, undecorated. Called once by the host before anything else.
typedef tessaphon::host_link* (*tessaphon_get_interface_fn)(tessaphon::host_callback* callback,
                                                            tessaphon::instance module);
}

#pragma once
// Start and shut-down of the component's services.
#include "tessaphon/service_object.h"

namespace tessaphon {

// Registered under start_stop_class; the objects live from library load to unload. The host
// calls every instance on its main thread: on_start once after the settings are loaded,
// on_shutdown once before shut-down.
class start_stop_service : public service_object {
public:
    // Once, after load_settings().
    virtual void on_start() = 0;
    // Once, before shut-down.
    virtual void on_shutdown() = 0;

protected:
    ~start_stop_service() = default;
};

} // namespace tessaphon

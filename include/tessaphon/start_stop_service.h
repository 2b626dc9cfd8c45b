#pragma once
// Start and shut-down of the component's services.
#include "tessaphon/service_object.h"

namespace tessaphon {

// Implemented by the component, registered under start_stop_class; the objects live from library
// load to unload. The host calls every instance.
class start_stop_service : public service_object {
public:
    // Caller: the host, main thread, once, after load_settings().
    virtual void on_start() = 0;
    // Caller: the host, main thread, once, before shut-down.
    virtual void on_shutdown() = 0;

protected:
    ~start_stop_service() = default;
};

} // namespace tessaphon

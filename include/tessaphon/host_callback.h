#pragma once
// The host object handed to the component's export: how the component finds every host service.
#include <cstdint>

#include "tessaphon/guid.h"
#include "tessaphon/service_object.h"
#include "tessaphon/window.h"

namespace tessaphon {

// Implemented and owned by the host, valid from the export until the library is unloaded; the
// component keeps the pointer. Not a service: its slots count from 1.
class host_callback {
public:
    // Caller: the component, main thread. The host's instance of class `cls` at a 0-based index,
    // with one reference handed to the caller, or null past the last instance. `cls` is only read.
    virtual service_object* enumerate_instances(const guid* cls, std::int32_t index) = 0;
    virtual void reserved2() = 0;
    // Caller: the component, main thread. The host's main window, parent of the component's
    // top-level windows; the host keeps it.
    virtual window get_main_window() = 0;

protected:
    ~host_callback() = default;
};

// The unnamed slots of host_callback, doing nothing and answering 0, for an implementer that writes
// only the slots it uses.
class host_callback_defaults : public host_callback {
public:
    void reserved2() override {}

protected:
    ~host_callback_defaults() = default;
};

} // namespace tessaphon

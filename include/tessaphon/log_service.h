#pragma once
// The host's console.
#include <cstdint>

#include "tessaphon/service_object.h"

namespace tessaphon {

// Implemented by the host, instance 0 of log_service_class; found anew by the component for every
// message and released after it.
class log_service : public service_object {
public:
    // Caller: the component, main thread. Severity 2 or 3; message and source are UTF-8, the
    // caller's, copied by the host.
    virtual void log(std::int32_t severity, const char* message, const char* source) = 0;

protected:
    ~log_service() = default;
};

} // namespace tessaphon

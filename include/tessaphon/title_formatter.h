#pragma once
// The host's title formatter: track handles for locations the component names.
#include "tessaphon/service_object.h"
#include "tessaphon/track_handle.h"
#include "tessaphon/track_location.h"

namespace tessaphon {

// Implemented by the host, instance 0 of title_formatter_class; found once by the component and
// kept, with its reference, until unload.
class title_formatter : public service_object {
public:
    virtual void reserved4() {}
    virtual void reserved5() {}
    virtual void reserved6() {}
    virtual void reserved7() {}
    virtual void reserved8() {}
    virtual void reserved9() {}
    virtual void reserved10() {}
    virtual void reserved11() {}
    // Caller: the component, main thread. A handle for the location, with one reference handed to
    // the caller; never null. The location is the caller's and only read during the call.
    virtual track_handle* handle_for(track_location* location) = 0;

protected:
    ~title_formatter() = default;
};

} // namespace tessaphon

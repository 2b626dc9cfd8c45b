#pragma once
// The host's title formatter: track handles for locations the component names.
#include "tessaphon/service_object.h"
#include "tessaphon/track_handle.h"
#include "tessaphon/track_location.h"

namespace tessaphon {

// Instance 0 of title_formatter_class, found once by the component and kept until unload.
// Called by the component on the host's main thread. Slots it never calls are reservedN.
class title_formatter : public service_object {
public:
    virtual void reserved4() = 0;
    virtual void reserved5() = 0;
    virtual void reserved6() = 0;
    virtual void reserved7() = 0;
    virtual void reserved8() = 0;
    virtual void reserved9() = 0;
    virtual void reserved10() = 0;
    virtual void reserved11() = 0;
    // A handle for the location, with one reference handed to the caller; never null. The location
    // is the caller's and only read during the call.
    virtual track_handle* handle_for(track_location* location) = 0;

protected:
    ~title_formatter() = default;
};

} // namespace tessaphon

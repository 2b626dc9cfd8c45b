#pragma once
// The host's playlist counts.
#include <cstdint>

#include "tessaphon/service_object.h"

namespace tessaphon {

// Implemented by the host, instance 0 of playlist_service_class; found once by the component and
// kept, with its reference, until unload.
class playlist_service : public service_object {
public:
    // Caller: the component, main thread. Number of entries in the playlist.
    virtual std::int32_t playlist_total() = 0;
    virtual void reserved5() {}
    virtual void reserved6() {}
    virtual void reserved7() {}
    virtual void reserved8() {}
    // Caller: the component, main thread. The playing entry's number in the playlist.
    virtual std::int32_t playlist_number() = 0;

protected:
    ~playlist_service() = default;
};

} // namespace tessaphon

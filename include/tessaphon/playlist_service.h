#pragma once
// The host's playlist counts. Slots the component never calls are reservedN.
#include <cstdint>

#include "tessaphon/service_object.h"

namespace tessaphon {

// Instance 0 of playlist_service_class, found once by the component and kept until unload.
// Every slot is called by the component on the host's main thread.
class playlist_service : public service_object {
public:
    // Number of entries in the playlist.
    virtual std::int32_t playlist_total() = 0;
    virtual void reserved5() = 0;
    virtual void reserved6() = 0;
    virtual void reserved7() = 0;
    virtual void reserved8() = 0;
    // The playing entry's number in the playlist.
    virtual std::int32_t playlist_number() = 0;

protected:
    ~playlist_service() = default;
};

} // namespace tessaphon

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
    virtual void reserved5() = 0;
    virtual void reserved6() = 0;
    virtual void reserved7() = 0;
    virtual void reserved8() = 0;
    // Caller: the component, main thread. The playing entry's number in the playlist.
    virtual std::int32_t playlist_number() = 0;

protected:
    ~playlist_service() = default;
};

// The unnamed slots of playlist_service, doing nothing and answering 0, for an implementer that
// writes only the slots it uses.
class playlist_service_defaults : public playlist_service {
public:
    void reserved5() override {}
    void reserved6() override {}
    void reserved7() override {}
    void reserved8() override {}

protected:
    ~playlist_service_defaults() = default;
};

} // namespace tessaphon

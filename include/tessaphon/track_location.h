#pragma once
// A track location (path and subsong) that the component implements for the title formatter.
#include <cstdint>

namespace tessaphon {

// Implemented and owned by the component (its locations live on its stack) and lent to
// handle_for() for that call only; the host's formatter calls its slots during the call. Not a
// service: its slots count from 1.
class track_location {
public:
    // Caller: the host, main thread. The path, owned by the location.
    virtual const char* get_path() = 0;
    // Caller: the host, main thread. The component's locations ignore it; the path stays the
    // caller's.
    virtual void set_path(const char* path) = 0;
    // Caller: the host, main thread. The subsong number.
    virtual std::int32_t get_subsong() = 0;
    // Caller: the host, main thread. The component's locations ignore it.
    virtual void set_subsong(std::int32_t subsong) = 0;
    // Caller: the host, main thread, when done with the location. The component's locations are
    // never freed through this.
    virtual void destroy() = 0;

protected:
    ~track_location() = default;
};

} // namespace tessaphon

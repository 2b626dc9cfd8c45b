#pragma once
// A track as the host knows it. Not a service: its own table and its own counting.
#include <cstdint>

#include "tessaphon/text_buffer_table.h"
#include "tessaphon/track_info.h"

namespace tessaphon {

// Owned by the host. Whoever receives a handle from the host receives one reference with it and
// gives it back with release(); a handle only lent for a call (an event's argument) is not kept.
// Every slot is called by the component on the host's main thread.
class track_handle {
public:
    // Takes one more reference.
    virtual void add_ref() = 0;
    // Gives one reference back.
    virtual void release() = 0;
    virtual void reserved3() = 0;
    // The track's information (called with 0), owned by the handle, or null; read it between
    // begin_info_read() and end_info_read().
    virtual track_info* info(std::int32_t which) = 0;
    virtual void reserved5() = 0;
    virtual void reserved6() = 0;
    // Formats `script` for this track into `out`, which stays the caller's, with the extra fields
    // (entries name=value\0, then one more \0; only read during the call) available as %_name%.
    // Non-zero on success.
    virtual std::int32_t format_title(text_buffer* out, const char* script, const char* extra_fields) = 0;
    virtual void reserved8() = 0;
    virtual void reserved9() = 0;
    virtual void reserved10() = 0;
    virtual void reserved11() = 0;
    virtual void reserved12() = 0;
    // Brackets a read of info(); every begin is matched by one end.
    virtual void begin_info_read() = 0;
    virtual void reserved14() = 0;
    virtual void end_info_read() = 0;

protected:
    ~track_handle() = default;
};

} // namespace tessaphon

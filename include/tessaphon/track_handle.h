#pragma once
// A track as the host knows it. Not a service: its own table and its own counting.
#include <cstdint>

#include "tessaphon/text_buffer_table.h"
#include "tessaphon/track_info.h"

namespace tessaphon {

// Implemented and owned by the host. Whoever receives a handle from the host receives one
// reference with it and gives it back with release(); a handle only lent for a call (an event's
// argument) is not kept. Not a service: its slots count from 1.
class track_handle {
public:
    // Caller: the holder of a reference, main thread. Takes one more reference.
    virtual void add_ref() = 0;
    // Caller: the holder of a reference, main thread. Gives one reference back.
    virtual void release() = 0;
    virtual void reserved3() = 0;
    // Caller: the component, main thread. The track's information (called with 0), owned by the
    // handle, or null; read it between begin_info_read() and end_info_read().
    virtual track_info* info(std::int32_t which) = 0;
    virtual void reserved5() = 0;
    virtual void reserved6() = 0;
    // Caller: the component, main thread. Formats `script` for this track into `out`, which stays
    // the caller's, with the extra fields (entries name=value\0, then one more \0; only read during
    // the call) available as %_name%. Non-zero on success.
    virtual std::int32_t format_title(text_buffer* out, const char* script, const char* extra_fields) = 0;
    virtual void reserved8() = 0;
    virtual void reserved9() = 0;
    virtual void reserved10() = 0;
    virtual void reserved11() = 0;
    virtual void reserved12() = 0;
    // Caller: the component, main thread. Brackets a read of info(); every begin is matched by one
    // end_info_read().
    virtual void begin_info_read() = 0;
    virtual void reserved14() = 0;
    // Caller: the component, main thread. Ends the read begin_info_read() began.
    virtual void end_info_read() = 0;

protected:
    ~track_handle() = default;
};

// The unnamed slots of track_handle, doing nothing and answering 0, for an implementer that writes
// only the slots it uses.
class track_handle_defaults : public track_handle {
public:
    void reserved3() override {}
    void reserved5() override {}
    void reserved6() override {}
    void reserved8() override {}
    void reserved9() override {}
    void reserved10() override {}
    void reserved11() override {}
    void reserved12() override {}
    void reserved14() override {}

protected:
    ~track_handle_defaults() = default;
};

} // namespace tessaphon

#pragma once
// One of the host's own settings, and the watch the component hands it.
#include <cstdint>

#include "tessaphon/guid.h"
#include "tessaphon/service_object.h"
#include "tessaphon/text_buffer_table.h"

namespace tessaphon {

// The two host settings the component follows, by name (compared case-insensitively).
constexpr const char* flow_control_setting_name = "CORE/Playback flow control";
constexpr const char* stop_after_current_setting_name = "CORE/Stop after current";

// Implemented and owned by the component and handed to a host setting's watch(); the host keeps
// the pointer, but not ownership, until unwatch(). Not a service: its one slot is number 1.
class setting_watch {
public:
    // Caller: the host, main thread, after every change of the watched value.
    virtual void on_change(void* ignored) = 0;

protected:
    ~setting_watch() = default;
};

// Implemented by the host, instances of host_setting_class, handed to the component with one
// reference each. Text and integer kinds share the table up to slot 12; slot 13 reads the value in
// the kind's own way, so callers check type() before calling it.
class host_setting : public service_object {
public:
    // Caller: the component, main thread. The setting's name, owned by the host.
    virtual const char* name() = 0;
    // Caller: the component, main thread. Whether the value can be read now; the component skips
    // a setting that says no.
    virtual bool is_available() = 0;
    virtual void reserved6() = 0;
    virtual void reserved7() = 0;
    virtual void reserved8() = 0;
    // Caller: the component, main thread. Fills `out` (the caller's) with the kind's GUID and
    // returns it.
    virtual const guid* type(guid* out) = 0;
    // Caller: the component, main thread. Registers the watch until unwatch(); the host keeps the
    // pointer but does not own it.
    virtual void watch(setting_watch* watcher, bool flag) = 0;
    // Caller: the component, main thread. Forgets the watch; the host calls it no more.
    virtual void unwatch(setting_watch* watcher) = 0;
    virtual void reserved12() = 0;

protected:
    ~host_setting() = default;
};

// A setting of host_setting_text_type.
class host_setting_text : public host_setting {
public:
    // Caller: the component, main thread. Sets `out`, which stays the caller's, to the value.
    virtual void get_text(text_buffer* out) = 0;

protected:
    ~host_setting_text() = default;
};

// A setting of host_setting_int_type.
class host_setting_int : public host_setting {
public:
    // Caller: the component, main thread. The value.
    virtual std::int32_t get_int() = 0;

protected:
    ~host_setting_int() = default;
};

// The unnamed slots of a host setting of either kind (host_setting_text or host_setting_int),
// doing nothing, for an implementer that writes only the slots it uses.
template <class kind> class host_setting_defaults : public kind {
public:
    void reserved6() override {}
    void reserved7() override {}
    void reserved8() override {}
    void reserved12() override {}

protected:
    ~host_setting_defaults() = default;
};

} // namespace tessaphon
